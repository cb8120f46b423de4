/*
 * Checks how ComposeVerdict turns a total into a message and a flag for a low one. Each row gives
 * a value, its digits and its flag, from which one test rebuilds the whole expected text. Another
 * test counts the characters of three messages.
 */
#include "valuation/Verdict.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vexilda;

namespace {

struct Row {
    ValueType value;
    std::string digits;
    bool low;
};

class VerdictRows : public testing::TestWithParam<Row> {};

TEST_P(VerdictRows, LeadDigitsUnitAndAdviceWhenLow)
{
    const Row& row = GetParam();
    const Verdict v = ComposeVerdict(row.value);
    EXPECT_EQ(v.Value, row.value);
    EXPECT_EQ(v.IsLow, row.low);
    std::string expected = "经计算，你的女朋友价值：" + row.digits + "元。";
    if (row.low)
        expected += "\r如果她真是这样的人，那快分手吧！";
    EXPECT_EQ(v.MessageText, expected);
    EXPECT_EQ(std::count(v.MessageText.begin(), v.MessageText.end(), '\r'), row.low ? 1 : 0);
    EXPECT_EQ(v.MessageText.find('\n'), std::string::npos);
}

// Low starts below zero: 0 is not low, -1 is. INT32_MIN has no positive counterpart in 32 bits, so
// digits made by plain negation would go wrong there.
INSTANTIATE_TEST_SUITE_P(Values, VerdictRows,
                         testing::Values(Row{1000, "1000", false}, Row{0, "0", false},
                                         Row{-1, "-1", true}, Row{-300, "-300", true},
                                         Row{7, "7", false}, Row{2147483647, "2147483647", false},
                                         Row{INT32_MIN, "-2147483648", true}));

// Length in characters (code points), not bytes.
std::size_t CodePoints(const std::string& s)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; counting only the others gives one per
    // character, so 元 with its three bytes counts 1.
    return std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; });
}

TEST(Verdict, LowTextLengthInCharacters)
{
    // Lead, digits, unit, line break and advice: 35 characters in all.
    EXPECT_EQ(CodePoints(ComposeVerdict(-300).MessageText), 12u + 4 + 2 + 1 + 16);
    EXPECT_EQ(CodePoints(ComposeVerdict(INT32_MIN).MessageText), 12u + 11 + 2 + 1 + 16);
    EXPECT_EQ(CodePoints(ComposeVerdict(1000).MessageText), 12u + 4 + 2);
}

} // namespace
