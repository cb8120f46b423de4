/*
 * Runs ComputeValue over MapSheet answer sheets and checks the global ValueTotal it leaves. Each
 * parameterised case lists the answers that differ from the opened sheet and either a total or an
 * error text; V and E build these rows, SheetOf turns one into a sheet and a single test body
 * judges it. Plain tests add the best and worst sums over the option pairs, the total left by a
 * failed run and the exact set of names read. ValueTotal is shared by all runs, so it must be read
 * before the next ComputeValue call.
 */
#include "valuation/Valuation.h"
#include "MapSheet.h"
#include "valuation/Exception.h"
#include "valuation/QuestionCatalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace vexilda;

namespace {

// The fields and checked lists hold only what differs from the opened sheet. When value is set,
// error is ignored; when it is empty, the run must throw with exactly the text in error.
struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> checked;
    std::optional<ValueType> value; // expected value, or
    std::string error;              // the expected conversion message
};

// googletest prints a parameter through this operator, so a failed case is reported by its name;
// the suites below give no name generator, which leaves the tests themselves numbered.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Fields are set in the row's order, so the later of two entries for one field would win; fields
// not listed keep their initial text.
MapSheet SheetOf(const Case& c)
{
    MapSheet sheet;
    for (const auto& [field, text] : c.fields)
        sheet.Set(field, text);
    for (const auto& option : c.checked)
        sheet.Check(option);
    return sheet;
}

// The TEST_P cases run as NumberRules/Valuation and Errors/Valuation; the TEST functions further
// down use the bare suite name and do not derive from this class.
class Valuation : public testing::TestWithParam<Case> {};

TEST_P(Valuation, GivesValueOrFirstError)
{
    const Case& c = GetParam();
    const MapSheet sheet = SheetOf(c);
    // A run that added to the leftover would show here: the opened sheet would give 13345 instead
    // of 1000.
    ValueTotal = 12345; // every valuation starts afresh
    if (c.value) {
        ComputeValue(sheet);
        EXPECT_EQ(ValueTotal, *c.value);
    } else {
        try {
            ComputeValue(sheet);
            // FAIL also returns from the test body, so a missing error is reported with the total
            // the run gave.
            FAIL() << "no error, value " << ValueTotal;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.error);
        }
    }
}

// The test body asks whether the optional holds something, not what it holds, so the expected 0 of
// Height150 still counts as a value.
Case V(std::string name, std::vector<std::pair<std::string, std::string>> fields, ValueType value,
       std::vector<std::string> checked = {})
{
    return {std::move(name), std::move(fields), std::move(checked), value, {}};
}

// Takes only the text in quotes and adds the rest of the message; blanks in it count, so "40 "
// must be quoted with its trailing blank.
Case E(std::string name, std::vector<std::pair<std::string, std::string>> fields,
       std::string quoted)
{
    return {std::move(name),
            std::move(fields),
            {},
            std::nullopt,
            "'" + quoted + "' is not a valid integer value"};
}

// Rows sit on both sides of the thresholds, from a start of 1000. Height adds 100 per unit above
// 168 and takes 100 per unit below 160: 170 gives 1000 + 2 * 100 = 1200, and " 17" reads as 17,
// giving 1000 - 143 * 100 = -13300. Weight loses 100 at 60 and at 45, and 100 more at 65 and at
// 40. Myopia loses 100 per step from 400, so 1000 costs 7 * 100. In the last row the product wraps
// modulo 2^32 to -16900, which makes the total -15900.
INSTANTIATE_TEST_SUITE_P(
    NumberRules, Valuation,
    testing::Values(
        V("AsOpened", {}, 1000), V("Height170", {{"Edit1", "170"}}, 1200),
        V("Height168", {{"Edit1", "168"}}, 1000), V("Height167", {{"Edit1", "167"}}, 1000),
        V("Height160", {{"Edit1", "160"}}, 1000), V("Height159", {{"Edit1", "159"}}, 900),
        V("Height150", {{"Edit1", "150"}}, 0), V("HeightHex", {{"Edit1", "$AA"}}, 1200),
        V("HeightBlanks", {{"Edit1", "   "}}, 1000), V("HeightTabOnly", {{"Edit1", "\t"}}, 1000),
        V("HeightLeadingBlank", {{"Edit1", " 17"}}, -13300), V("Weight60", {{"Edit4", "60"}}, 900),
        V("Weight59", {{"Edit4", "59"}}, 1000), V("Weight56", {{"Edit4", "56"}}, 1000),
        V("Weight55", {{"Edit4", "55"}}, 1000), V("Weight50", {{"Edit4", "50"}}, 1000),
        V("Weight49", {{"Edit4", "49"}}, 1000), V("Weight46", {{"Edit4", "46"}}, 1000),
        V("Weight45", {{"Edit4", "45"}}, 900), V("Weight41", {{"Edit4", "41"}}, 900),
        V("Weight40", {{"Edit4", "40"}}, 800), V("Weight64", {{"Edit4", "64"}}, 900),
        V("Weight65", {{"Edit4", "65"}}, 800), V("Myopia0", {{"Edit5", "0"}}, 1000),
        V("Myopia300", {{"Edit5", "300"}}, 1000), V("Myopia399", {{"Edit5", "399"}}, 1000),
        V("Myopia400", {{"Edit5", "400"}}, 900), V("Myopia499", {{"Edit5", "499"}}, 900),
        V("Myopia500", {{"Edit5", "500"}}, 800), V("Myopia1000", {{"Edit5", "1000"}}, 300),
        V("Dumped2", {{"Edit61", "2"}}, 800), V("DumpedMinus2", {{"Edit61", "-2"}}, 1200),
        V("DumpedLeadingBlank", {{"Edit61", " 5"}}, 500), V("DumpedEmpty", {{"Edit61", ""}}, 1000),
        V("DumpedBlank", {{"Edit61", "  "}}, 1000), V("Dumper3", {{"Edit62", "3"}}, 1300),
        V("DumperBlank", {{"Edit62", " "}}, 1000), V("Age22", {{"Edit7", "22"}}, 1000),
        V("Age23", {{"Edit7", "23"}}, 900), V("Age30", {{"Edit7", "30"}}, 200),
        V("AgeEmpty", {{"Edit7", ""}}, 1000), V("Illness1", {{"Edit8", "1"}}, 900),
        V("IllnessEmpty", {{"Edit8", ""}}, 1000), V("LongHair", {}, 1150, {"Rb8Long"}),
        V("ShortHair", {}, 1000, {"RadioButton2"}),
        V("HugeValuesWrapInsteadOfOverflowing", {{"Edit1", "$7FFFFFFF"}},
          static_cast<ValueType>(1000u + (2147483647u - 168u) * 100u))));

// Fields differ in what passes as unanswered: empty fails for Edit5 but not for Edit61, Edit7 or
// Edit8, and a blank fails for Edit7 and Edit8 but not for Edit1, Edit61 or Edit62. The three rows
// named Before hold two bad fields each, and the error must name the one the valuation reads
// first; two of them set the later field first, so the order of setting cannot decide.
INSTANTIATE_TEST_SUITE_P(
    Errors, Valuation,
    testing::Values(E("EmptyMyopia", {{"Edit5", ""}}, ""),
                    E("MyopiaTrailingBlank", {{"Edit5", "40 "}}, "40 "),
                    E("DumpedTrailingBlank", {{"Edit61", "5 "}}, "5 "),
                    E("AgeBlank", {{"Edit7", " "}}, " "), E("IllnessBlank", {{"Edit8", " "}}, " "),
                    E("WeightPasted", {{"Edit4", "12a"}}, "12a"),
                    E("HeightBeforeMyopia", {{"Edit1", "1a"}, {"Edit5", ""}}, "1a"),
                    E("WeightBeforeAge", {{"Edit7", "x"}, {"Edit4", "-"}}, "-"),
                    E("DumperBeforeIllness", {{"Edit8", "q"}, {"Edit62", "1 "}}, "1 "),
                    E("HeightWithTab", {{"Edit1", "\t170"}}, "\t170")));

// The sum of the amounts of options picked by `better`, one per pair; an option the valuation
// does not read counts 0.
TEST(Valuation, AllBestAndAllWorstPairs)
{
    // These amounts only choose between the two options of a pair; the totals below are literals,
    // so a changed amount may need edits in both places.
    const std::vector<std::pair<std::string, ValueType>> amounts = {
        {"Rb2Y", 100},   {"Rb3Y", 100},   {"Rb8Long", 150}, {"Rb9N", 100},  {"Rb10Y", -200},
        {"Rb10N", 100},  {"Rb11Y", -200}, {"Rb12Y", 300},   {"Rb13Y", 100}, {"Rb14Y", -200},
        {"Rb15Y", 200},  {"Rb16Y", -200}, {"Rb17Y", 100},   {"Rb18Y", 100}, {"Rb19Y", 100},
        {"Rb20N", -200}, {"Rb21Y", -200}, {"Rb22Y", 100},   {"Rb23Y", 300}, {"Rb23N", -200},
        {"Rb24Y", 100},  {"Rb25Y", -200}, {"Rb26Y", 100},   {"Rb28Y", 100}, {"Rb29AB", -100},
        {"Rb29CD", 200}, {"Rb30Y", 500},  {"Rb30N", -400},  {"Rb31Y", 100}, {"Rb32Y", 300},
        {"Rb33Y", 100},  {"Rb34Y", 200},  {"Rb35N", -200}};
    auto amountOf = [&](std::string_view name) -> ValueType {
        for (const auto& [option, amount] : amounts)
            if (option == name)
                return amount;
        return 0;
    };
    MapSheet best, worst;
    for (const Question& q : QuestionCatalogue::Questions()) {
        if (q.Kind != AnswerKind::OptionPair)
            continue;
        const auto& [first, second] = q.Pair.Options;
        // On a tie the first option goes to best and the second to worst; with both at 0 this
        // changes neither total.
        const bool firstBetter = amountOf(first.Name) >= amountOf(second.Name);
        best.Check(std::string(firstBetter ? first.Name : second.Name));
        worst.Check(std::string(firstBetter ? second.Name : first.Name));
    }
    ComputeValue(best);
    // 1000 at the start plus 3550 from the better options; a pair such as Rb11Y at -200 against 0
    // adds nothing.
    EXPECT_EQ(ValueTotal, 4550);
    ComputeValue(worst);
    // 1000 less 2300: nine options at -200, Rb29AB at -100 and Rb30N at -400.
    EXPECT_EQ(ValueTotal, -1300);
}

TEST(Valuation, FailureLeavesSumOfEarlierStepsAndNextRunStartsAfresh)
{
    MapSheet sheet;
    // Height and Rb2Y are read before Edit5, so their amounts are already in the total when the
    // empty text throws.
    sheet.Set("Edit1", "170").Check("Rb2Y").Set("Edit5", "");
    EXPECT_THROW(ComputeValue(sheet), EConvertError);
    EXPECT_EQ(ValueTotal, 1300); // 1000 + 200 (height) + 100 (Rb2Y)
    sheet.Set("Edit5", "0");
    ComputeValue(sheet);
    // Going on from the 1300 left over would have ended at 1600.
    EXPECT_EQ(ValueTotal, 1300);
}

TEST(Valuation, ReadsExactlyTheSevenFieldsAndThirtyThreeOptions)
{
    // Nothing is checked here, so where both options of a pair count, as Rb23Y and Rb23N do, the
    // second is asked about even if the first would have settled it. The opened texts raise no
    // error that could cut the reading short.
    MapSheet sheet;
    ComputeValue(sheet);
    const std::set<std::string> expected = {
        "Edit1",  "Edit4",   "Edit5", "Edit61", "Edit62", "Edit7", "Edit8", "Rb2Y",
        "Rb3Y",   "Rb8Long", "Rb9N",  "Rb10Y",  "Rb10N",  "Rb11Y", "Rb12Y", "Rb13Y",
        "Rb14Y",  "Rb15Y",   "Rb16Y", "Rb17Y",  "Rb18Y",  "Rb19Y", "Rb20N", "Rb21Y",
        "Rb22Y",  "Rb23Y",   "Rb23N", "Rb24Y",  "Rb25Y",  "Rb26Y", "Rb28Y", "Rb29AB",
        "Rb29CD", "Rb30Y",   "Rb30N", "Rb31Y",  "Rb32Y",  "Rb33Y", "Rb34Y", "Rb35N"};
    // Compared as sets: a name read in addition fails as much as one left out, while order and
    // repeated reads do not matter.
    EXPECT_EQ(sheet.Read(), expected);
    for (const std::string& name : sheet.Read())
        EXPECT_TRUE(QuestionCatalogue::Find(name)) << name << " is not in the catalogue";
}

} // namespace
