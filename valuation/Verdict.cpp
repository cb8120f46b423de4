/*
 * Puts a total into the message the user reads, adding the advice only when the total is below
 * zero.
 */
#include "valuation/Verdict.h"

#include <cstdint>

namespace vexilda {

namespace {

// ASCII decimal digits, independent of any locale; the smallest value has no overflow.
std::string DecimalText(ValueType value)
{
    // Negating as unsigned stays defined for -2147483648, whose magnitude has ten digits, just the
    // size of `digits`.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    char digits[10];
    int count = 0;
    // Testing last gives zero its one digit. Digits come out lowest first, hence the backward copy
    // below.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::string text = value < 0 ? "-" : "";
    while (count > 0)
        text += digits[--count];
    return text;
}

} // namespace

Verdict ComposeVerdict(ValueType value)
{
    Verdict verdict;
    verdict.Value = value;
    verdict.IsLow = value < 0;
    verdict.MessageText = std::string(VerdictLead) + DecimalText(value) + std::string(VerdictUnit);
    if (verdict.IsLow)
        verdict.MessageText += std::string(VerdictSeparator) + std::string(VerdictAdvice);
    return verdict;
}

} // namespace vexilda
