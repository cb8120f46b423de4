// The valuation rules: the answers to a value in yuan, and the text-to-number conversion.
#pragma once

#include "valuation/AnswerSheet.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vexilda {

using ValueType = std::int32_t;

inline constexpr ValueType BaseValue = 1000;

// The value of the last valuation; written only by ComputeValue.
extern ValueType ValueTotal;

// Sets ValueTotal to BaseValue and applies the 40 steps in order. A field that does not
// convert throws EConvertError, leaving ValueTotal with the sum of the steps before it.
void ComputeValue(const AnswerSheet& sheet);

// The text without leading and trailing characters of code 0 to 32.
std::string TrimText(std::string_view text);

// Leading blanks, an optional sign, then decimal digits or a hexadecimal number after
// "$", "x", "X", "0x" or "0X". Anything else throws EConvertError quoting the text.
ValueType TextToInteger(std::string_view text);

} // namespace vexilda
