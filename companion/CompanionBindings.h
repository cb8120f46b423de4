// Which option carries which page-request handler.
#pragma once

#include <span>
#include <string_view>

namespace vexilda {

inline constexpr std::string_view AnswerYHandler = "Rb2NClick";  // requests AnswerY
inline constexpr std::string_view AnswerXHandler = "Rb10NClick"; // requests AnswerX

struct OptionBinding {
    std::string_view Option;
    std::string_view Handler;
};

// The options that carry a handler; every other option has none.
std::span<const OptionBinding> CompanionBindings();

// The handler name bound to an option, or empty.
std::string_view CompanionHandlerOf(std::string_view option);

} // namespace vexilda
