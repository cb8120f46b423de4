/*
 * Turns a sheet of answers into one signed 32-bit total. ComputeValue starts from BaseValue and
 * goes through the table kSteps: a number step fetches its field's text, may skip it, converts it
 * with TextToInteger and hands the result to its rule, while an option step adds a fixed amount if
 * that option is checked. The running total lives in the global ValueTotal, so a conversion that
 * throws midway leaves a partial sum there. Sums and products are formed in 64 bits and cut back
 * to 32, so extreme input wraps.
 */
#include "valuation/Valuation.h"

#include "valuation/Exception.h"
#include "valuation/QuestionCatalogue.h"

#include <array>
#include <cstdint>

namespace vexilda {

ValueType ValueTotal = 0;

namespace {

// 32-bit signed arithmetic that wraps like the machine's instead of overflowing.
ValueType Wrap(std::int64_t v) { return static_cast<ValueType>(static_cast<std::uint32_t>(v)); }
ValueType Add(ValueType a, ValueType b) { return Wrap(std::int64_t{a} + b); }
ValueType Sub(ValueType a, ValueType b) { return Wrap(std::int64_t{a} - b); }
ValueType Mul(ValueType a, ValueType b) { return Wrap(std::int64_t{a} * b); }

[[noreturn]] void ConversionFails(std::string_view text)
{
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

using catalogue::FieldOf;
using catalogue::kFirst;
using catalogue::kSecond;
using catalogue::OptionOf;

// WhenTrimmedEmpty skips a field of blanks; WhenEmpty passes it on to TextToInteger, which throws;
// Never makes even an empty field throw.
enum class Skip { WhenTrimmedEmpty, WhenEmpty, Never };

struct NumberStep {
    std::string_view field;
    Skip skip;
    ValueType (*rule)(ValueType total, ValueType n);
};

struct OptionStep {
    std::string_view option;
    ValueType amount;
};

// 175 adds (175 - 168) * 100 = 700 and 155 adds (155 - 160) * 100 = -500; 160 to 168 changes
// nothing.
ValueType HeightRule(ValueType t, ValueType h)
{
    if (h >= 168)
        t = Add(t, Mul(Sub(h, 168), 100));
    if (h < 160)
        t = Add(t, Mul(Sub(h, 160), 100));
    return t;
}

// The division comes first and drops the remainder, so only full fives count: 62 costs 7 / 5 = 1
// step, or 100, 59 costs nothing, and 43 costs 100 again. 50 to 55 is free.
ValueType WeightRule(ValueType t, ValueType w)
{
    if (w > 55)
        return Sub(t, Mul(Sub(w, 55) / 5, 100));
    if (w < 50)
        return Sub(t, Mul(Sub(50, w) / 5, 100));
    return t;
}

// Only full hundreds above 300 count: 450 costs 150 / 100 = 1 step, or 100, and 399 costs nothing.
ValueType MyopiaRule(ValueType t, ValueType d)
{
    return d > 300 ? Sub(t, Mul(Sub(d, 300) / 100, 100)) : t;
}

ValueType DumpedRule(ValueType t, ValueType n) { return Sub(t, Mul(n, 100)); }
ValueType DumperRule(ValueType t, ValueType n) { return Add(t, Mul(n, 100)); }
ValueType AgeRule(ValueType t, ValueType a) { return a > 22 ? Sub(t, Mul(Sub(a, 22), 100)) : t; }
ValueType IllnessRule(ValueType t, ValueType n) { return Sub(t, Mul(n, 100)); }

// One step of the valuation: a number field or an option, in the fixed order.
struct Step {
    // Tells which of the two members counts. The other is value-initialised, so the `rule` of an
    // option step is null and must not be called.
    bool isNumber;
    NumberStep number;
    OptionStep option;
};

constexpr Step N(std::string_view field, Skip skip, ValueType (*rule)(ValueType, ValueType))
{
    return {true, {field, skip, rule}, {}};
}
constexpr Step O(std::string_view option, ValueType amount)
{
    return {false, {}, {option, amount}};
}

// No amount depends on the total so far, so the order does not alter the final sum; it decides
// which bad field is reported first and what partial sum stays behind. The array size must match
// the list: a larger one compiles and adds option steps without a name.
constexpr std::array<Step, 40> kSteps{{
    N(FieldOf(1), Skip::WhenTrimmedEmpty, HeightRule),
    O(OptionOf(2, kFirst), 100),
    O(OptionOf(3, kFirst), 100),
    N(FieldOf(4), Skip::WhenTrimmedEmpty, WeightRule),
    N(FieldOf(5), Skip::Never, MyopiaRule),
    N(FieldOf(6, 0), Skip::WhenTrimmedEmpty, DumpedRule),
    N(FieldOf(6, 1), Skip::WhenTrimmedEmpty, DumperRule),
    N(FieldOf(7), Skip::WhenEmpty, AgeRule),
    O(OptionOf(8, kFirst), 150),
    N(FieldOf(9), Skip::WhenEmpty, IllnessRule),
    O(OptionOf(10, kSecond), 100),
    O(OptionOf(11, kFirst), -200),
    O(OptionOf(11, kSecond), 100),
    O(OptionOf(12, kFirst), -200),
    O(OptionOf(13, kFirst), 300),
    O(OptionOf(14, kFirst), 100),
    O(OptionOf(15, kFirst), -200),
    O(OptionOf(16, kFirst), 200),
    O(OptionOf(17, kFirst), -200),
    O(OptionOf(18, kFirst), 100),
    O(OptionOf(19, kFirst), 100),
    O(OptionOf(20, kFirst), 100),
    O(OptionOf(21, kSecond), -200),
    O(OptionOf(22, kFirst), -200),
    O(OptionOf(23, kFirst), 100),
    O(OptionOf(24, kFirst), 300),
    O(OptionOf(24, kSecond), -200),
    O(OptionOf(25, kFirst), 100),
    O(OptionOf(26, kFirst), -200),
    O(OptionOf(27, kFirst), 100),
    O(OptionOf(28, kFirst), 100),
    O(OptionOf(29, kFirst), -100),
    O(OptionOf(29, kSecond), 200),
    O(OptionOf(30, kFirst), 500),
    O(OptionOf(30, kSecond), -400),
    O(OptionOf(31, kFirst), 100),
    O(OptionOf(32, kFirst), 300),
    O(OptionOf(33, kFirst), 100),
    O(OptionOf(34, kFirst), 200),
    O(OptionOf(35, kSecond), -200),
}};

bool Skipped(Skip skip, const std::string& text)
{
    switch (skip) {
    case Skip::WhenTrimmedEmpty: return TrimText(text).empty();
    case Skip::WhenEmpty: return text.empty();
    case Skip::Never: return false;
    }
    return false;
}

} // namespace

std::string TrimText(std::string_view text)
{
    // Without the cast, bytes of 128 and above would be negative where char is signed and would
    // pass as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

ValueType TextToInteger(std::string_view text)
{
    std::size_t i = 0;
    // Only the space character is skipped, and only in front: "168 " throws at its last character.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    // One sign at most is taken; in "--5" the second one reaches the digit check and throws.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    std::string_view rest = text.substr(i);
    std::size_t prefix = 0;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        prefix = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        prefix = 2;

    if (prefix > 0) {
        std::string_view digits = rest.substr(prefix);
        if (digits.empty())
            ConversionFails(text);
        std::uint32_t bits = 0;
        int significant = 0;
        for (char c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                ConversionFails(text);
            // Leading zeros do not count towards the eight digits that fit in 32 bits:
            // "$0000000FF" is 255.
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                ConversionFails(text);
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        const auto value = static_cast<ValueType>(bits);
        // Eight digits reach the sign bit, so "$FFFFFFFF" is -1. Wrap matters for "-$80000000",
        // whose negation 2147483648 does not fit and comes back as -2147483648.
        return negative ? Wrap(-std::int64_t{value}) : value;
    }

    if (rest.empty())
        ConversionFails(text);
    // The negative side reaches one further: "-2147483648" converts, "2147483648" throws.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            ConversionFails(text);
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so magnitude stays far inside 64 bits however long the text
        // is.
        if (magnitude > limit)
            ConversionFails(text);
    }
    return Wrap(negative ? -magnitude : magnitude);
}

void ComputeValue(const AnswerSheet& sheet)
{
    ValueTotal = BaseValue;
    // With "170" in field 1 and the first option of question 2 checked, the total goes from 1000
    // to 1200 to 1300.
    for (const Step& step : kSteps) {
        if (!step.isNumber) {
            if (sheet.IsChecked(step.option.option))
                ValueTotal = Add(ValueTotal, step.option.amount);
            continue;
        }
        const std::string text = sheet.FieldText(step.number.field);
        if (Skipped(step.number.skip, text))
            continue;
        ValueTotal = step.number.rule(ValueTotal, TextToInteger(text));
    }
}

} // namespace vexilda
