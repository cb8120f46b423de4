// The read-only view of the current answers, keyed by the catalogue's control names.
#pragma once

#include <string>
#include <string_view>

namespace vexilda {

class AnswerSheet {
public:
    virtual ~AnswerSheet() = default;

    // The number field's current text, unaltered (not trimmed, possibly empty).
    virtual std::string FieldText(std::string_view field) const = 0;
    // Whether the option is checked.
    virtual bool IsChecked(std::string_view option) const = 0;
};

} // namespace vexilda
