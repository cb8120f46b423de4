#include "valuation/Valuation.h"

#include "valuation/Exception.h"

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

ValueType HeightRule(ValueType t, ValueType h)
{
    if (h >= 168)
        t = Add(t, Mul(Sub(h, 168), 100));
    if (h < 160)
        t = Add(t, Mul(Sub(h, 160), 100));
    return t;
}

ValueType WeightRule(ValueType t, ValueType w)
{
    if (w > 55)
        return Sub(t, Mul(Sub(w, 55) / 5, 100));
    if (w < 50)
        return Sub(t, Mul(Sub(50, w) / 5, 100));
    return t;
}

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

constexpr std::array<Step, 40> kSteps{{
    N("Edit1", Skip::WhenTrimmedEmpty, HeightRule),
    O("Rb2Y", 100),
    O("Rb3Y", 100),
    N("Edit4", Skip::WhenTrimmedEmpty, WeightRule),
    N("Edit5", Skip::Never, MyopiaRule),
    N("Edit61", Skip::WhenTrimmedEmpty, DumpedRule),
    N("Edit62", Skip::WhenTrimmedEmpty, DumperRule),
    N("Edit7", Skip::WhenEmpty, AgeRule),
    O("Rb8Long", 150),
    N("Edit8", Skip::WhenEmpty, IllnessRule),
    O("Rb9N", 100),
    O("Rb10Y", -200),
    O("Rb10N", 100),
    O("Rb11Y", -200),
    O("Rb12Y", 300),
    O("Rb13Y", 100),
    O("Rb14Y", -200),
    O("Rb15Y", 200),
    O("Rb16Y", -200),
    O("Rb17Y", 100),
    O("Rb18Y", 100),
    O("Rb19Y", 100),
    O("Rb20N", -200),
    O("Rb21Y", -200),
    O("Rb22Y", 100),
    O("Rb23Y", 300),
    O("Rb23N", -200),
    O("Rb24Y", 100),
    O("Rb25Y", -200),
    O("Rb26Y", 100),
    O("Rb28Y", 100),
    O("Rb29AB", -100),
    O("Rb29CD", 200),
    O("Rb30Y", 500),
    O("Rb30N", -400),
    O("Rb31Y", 100),
    O("Rb32Y", 300),
    O("Rb33Y", 100),
    O("Rb34Y", 200),
    O("Rb35N", -200),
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
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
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
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                ConversionFails(text);
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        const auto value = static_cast<ValueType>(bits);
        return negative ? Wrap(-std::int64_t{value}) : value;
    }

    if (rest.empty())
        ConversionFails(text);
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t magnitude = 0;
    for (char c : rest) {
        if (c < '0' || c > '9')
            ConversionFails(text);
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > limit)
            ConversionFails(text);
    }
    return Wrap(negative ? -magnitude : magnitude);
}

void ComputeValue(const AnswerSheet& sheet)
{
    ValueTotal = BaseValue;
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
