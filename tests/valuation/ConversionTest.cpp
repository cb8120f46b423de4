/*
 * Feeds TextToInteger a table of texts it must accept, with their values, and one of texts it must
 * refuse, with the exact error. Each row runs as a test of its own, so one failure does not hide
 * the others. TrimText is tested separately at the end, as it strips more than the conversion
 * tolerates.
 */
#include "valuation/Exception.h"
#include "valuation/Valuation.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace vexilda;

namespace {

struct Accepted {
    std::string text;
    ValueType value;
};

class ConversionAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ConversionAccepts, GivesValue)
{
    EXPECT_EQ(TextToInteger(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Hexadecimal digits fill 32 bits and are read as a signed number: $FFFFFFFF is -1, and a minus
// sign turns that into 1. $80000000 is the lowest value, and negating it wraps round to itself.
// Leading zeros do not count towards the size.
INSTANTIATE_TEST_SUITE_P(
    Forms, ConversionAccepts,
    testing::Values(Accepted{"0", 0}, Accepted{"-12", -12}, Accepted{"+7", 7}, Accepted{"$AA", 170},
                    Accepted{"x1f", 31}, Accepted{"X1F", 31}, Accepted{"0x10", 16},
                    Accepted{"0X10", 16}, Accepted{"-$F", -15}, Accepted{"007", 7},
                    Accepted{"   42", 42}, Accepted{" -5", -5}, Accepted{"-0", 0},
                    Accepted{"2147483647", 2147483647}, Accepted{"-2147483648", INT32_MIN},
                    Accepted{"0000000002147483647", 2147483647}, Accepted{"$7FFFFFFF", INT32_MAX},
                    Accepted{"$FFFFFFFF", -1}, Accepted{"-$FFFFFFFF", 1},
                    Accepted{"$80000000", INT32_MIN}, Accepted{"-$80000000", INT32_MIN},
                    Accepted{"$000000000001", 1}, Accepted{"x0", 0}));

class ConversionRefuses : public testing::TestWithParam<std::string> {};

TEST_P(ConversionRefuses, QuotesTextUnaltered)
{
    const std::string& text = GetParam();
    try {
        // Reaching the next line means that no error was thrown; FAIL then records the text and
        // leaves the test.
        TextToInteger(text);
        FAIL() << "accepted \"" << text << '"';
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'" + text + "' is not a valid integer value");
        EXPECT_STREQ(e.what(), e.Message().c_str());
        // The handler would also catch a derived class, so the exact type is compared.
        EXPECT_EQ(typeid(e), typeid(EConvertError)); // the class name shown is its type's
    }
}

// Leading blanks are accepted, but a blank at the end, one after the sign or a leading tab is not.
// $100000000 needs 33 bits, and 2147483648 is one above the highest decimal value.
INSTANTIATE_TEST_SUITE_P(Forms, ConversionRefuses,
                         testing::Values("", " ", "   ", "+", "-", "$", "x", "0x", "-$", "40 ",
                                         "5 ", "- 5", "+-5", "--5", "1.5", "1,5", "1a", "12a", "a1",
                                         "\t5", "5\t", "\r5", "$G", "0x1g", "$100000000",
                                         "2147483648", "-2147483649", "99999999999", "１２", "体重",
                                         "1e3", "0b1", "$ 1", "0 x1", "00x1"));

TEST(TrimText, RemovesCodesUpTo32AtBothEndsOnly)
{
    EXPECT_EQ(TrimText(""), "");
    EXPECT_EQ(TrimText(" \t\r\n\x01 "), "");
    EXPECT_EQ(TrimText("\t 4 2\r\n"), "4 2");
    // The exclamation mark has code 33, the first that is kept.
    EXPECT_EQ(TrimText("!x!"), "!x!");
    // The literal is a zero byte, the digit 7 and another zero byte. Without the length 3 the
    // string would end at the first zero and be empty.
    EXPECT_EQ(TrimText(std::string("\0007\0", 3)), "7");
}

} // namespace
