// The companion pages: the four kinds and their addresses (which option requests which page is
// CompanionBindings.h).
#pragma once

#include <string>
#include <string_view>

namespace vexilda {

enum class CompanionPageKind { Start, AnswerY, AnswerX, LowValue };

inline constexpr std::string_view CompanionPagePath = "/soft/Quorvel.aspx";

// Scheme and host of the maker's site, fixed when the program is built.
std::string_view CompanionBaseAddress();

std::string_view CompanionPageQuery(CompanionPageKind kind);
std::string CompanionPageAddress(CompanionPageKind kind);

} // namespace vexilda
