/*
 * Holds the question catalogue to counts, names, lengths and texts written out here, so that an
 * accidental change to its tables shows up as a failure. The tests check the list as a whole
 * first, then fields, options, lookup by name and some exact texts. The last one opens a MapSheet
 * and compares its starting state with the same catalogue. Sizes are asserted before loops that
 * index two lists side by side.
 */
#include "MapSheet.h"
#include "valuation/QuestionCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vexilda;

namespace {

// Takes a range of pointers and a function that picks the name. A set ignores order and merges
// duplicates, so a repeated name is caught only together with the count of 58 in CountsAndOrder.
std::set<std::string> Names(auto range, auto get)
{
    std::set<std::string> names;
    for (const auto* item : range)
        names.insert(std::string(get(*item)));
    return names;
}

TEST(Catalogue, CountsAndOrder)
{
    const auto questions = QuestionCatalogue::Questions();
    // The totals fit together: 29 questions with a pair of options give 58 options, and the other
    // 6 have 7 number fields, because question 6 has two.
    ASSERT_EQ(questions.size(), 35u);
    int pairs = 0;
    std::set<std::string_view> panels;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const Question& q = questions[i];
        // Numbers start at 1 and leave no gaps: index 0 holds question 1, index 34 question 35.
        EXPECT_EQ(q.Number, static_cast<int>(i + 1));
        // Compares addresses: the lookup must return the very element of the list, not an equal
        // copy.
        EXPECT_EQ(&QuestionCatalogue::ByNumber(q.Number), &q);
        // Every prompt begins with its number in parentheses and a blank.
        EXPECT_TRUE(q.Prompt.Text.starts_with("(" + std::to_string(q.Number) + ") "))
            << q.Prompt.Text;
        if (q.Kind == AnswerKind::OptionPair) {
            ++pairs;
            panels.insert(q.Pair.Panel);
        }
    }
    EXPECT_EQ(pairs, 29);
    // As many different panel names as pairs means that no two questions share a panel.
    EXPECT_EQ(panels.size(), 29u);
    EXPECT_EQ(QuestionCatalogue::Fields().size(), 7u);
    EXPECT_EQ(QuestionCatalogue::Options().size(), 58u);
    // These are the nearest numbers outside the range on either side.
    EXPECT_THROW(QuestionCatalogue::ByNumber(0), std::out_of_range);
    EXPECT_THROW(QuestionCatalogue::ByNumber(36), std::out_of_range);
}

TEST(Catalogue, FieldsWithLengthsAndInitialTexts)
{
    struct Expected {
        std::string_view name;
        int maxLength;
        std::string_view initial;
        int question;
    };
    // Rows stand in catalogue order, since the loop compares by position. The digits in a name
    // need not match its question: Edit8 belongs to question 9.
    const Expected expected[] = {{"Edit1", 3, "", 1},   {"Edit4", 3, "", 4},   {"Edit5", 4, "0", 5},
                                 {"Edit61", 2, "0", 6}, {"Edit62", 3, "0", 6}, {"Edit7", 2, "", 7},
                                 {"Edit8", 2, "0", 9}};
    const auto fields = QuestionCatalogue::Fields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(fields[i]->Name, expected[i].name);
        EXPECT_EQ(fields[i]->MaxLength, expected[i].maxLength) << expected[i].name;
        EXPECT_EQ(fields[i]->InitialText, expected[i].initial) << expected[i].name;
        const auto entry = QuestionCatalogue::Find(expected[i].name);
        // Stops the test here, because the lines below read through the entry.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Role, ControlRole::Field);
        EXPECT_EQ(entry->Owner->Number, expected[i].question);
    }
    const Question& q6 = QuestionCatalogue::ByNumber(6);
    // Question 6 asks for two numbers, Edit61 and Edit62, so it carries a second prompt.
    EXPECT_EQ(q6.SecondPrompt.Name, "Label8");
    EXPECT_EQ(q6.SecondPrompt.Text, "甩了别人多少次？：");
}

TEST(Catalogue, OptionNamesAreExactlyTheValuedAndTheUnvaluedSets)
{
    // Four pairs have both of their names in this list, such as Rb10Y with Rb10N, so 29 pairs give
    // 33 names here and leave 25 for the other list.
    const std::set<std::string> valued = {
        "Rb2Y",  "Rb3Y",  "Rb8Long", "Rb9N",  "Rb10Y", "Rb10N", "Rb11Y",  "Rb12Y",  "Rb13Y",
        "Rb14Y", "Rb15Y", "Rb16Y",   "Rb17Y", "Rb18Y", "Rb19Y", "Rb20N",  "Rb21Y",  "Rb22Y",
        "Rb23Y", "Rb23N", "Rb24Y",   "Rb25Y", "Rb26Y", "Rb28Y", "Rb29AB", "Rb29CD", "Rb30Y",
        "Rb30N", "Rb31Y", "Rb32Y",   "Rb33Y", "Rb34Y", "Rb35N"};
    const std::set<std::string> unvalued = {
        "Rb2N",  "Rb3N",  "RadioButton2", "Rb9Y",  "Rb11N", "Rb12N",        "Rb13N",
        "Rb14N", "Rb15N", "Rb16N",        "Rb17N", "Rb18N", "Rb19N",        "Rb20Y",
        "Rb21N", "Rb22N", "Rb24N",        "Rb25N", "Rb26N", "RadioButton3", "Rb31N",
        "Rb32N", "Rb33N", "Rb34N",        "Rb35Y"};
    // A name typed twice would be merged by the set without notice; the sizes reveal it. 33 and 25
    // make the 58 options.
    ASSERT_EQ(valued.size(), 33u);
    ASSERT_EQ(unvalued.size(), 25u);
    std::set<std::string> all = valued;
    all.insert(unvalued.begin(), unvalued.end());
    // Both sides are sets, so a missing, extra or misspelt name fails, while a change of order
    // does not.
    EXPECT_EQ(Names(QuestionCatalogue::Options(), [](const Caption& c) { return c.Name; }), all);
}

TEST(Catalogue, FindResolvesEveryKindOfName)
{
    // The index tells apart the parts of one question that share a role, counted from 0: Label8 is
    // the second prompt of question 6 and Rb30N the second option of question 30, so both have 1.
    struct Row {
        std::string_view name;
        ControlRole role;
        int question;
        int index;
    };
    // Several rows are chosen because the name misleads: Rb9Y belongs to question 10 and Label4 to
    // question 13, so a lookup that worked out the question from the digits would fail.
    const Row rows[] = {
        {"Label4", ControlRole::Prompt, 13, 0}, {"Label8", ControlRole::Prompt, 6, 1},
        {"Label28", ControlRole::Prompt, 8, 0}, {"Panel2", ControlRole::Panel, 19, 0},
        {"Panel21", ControlRole::Panel, 8, 0},  {"Rb30N", ControlRole::Option, 30, 1},
        {"Rb9Y", ControlRole::Option, 10, 0},   {"RadioButton3", ControlRole::Option, 28, 1},
        {"Edit62", ControlRole::Field, 6, 1}};
    for (const Row& row : rows) {
        const auto entry = QuestionCatalogue::Find(row.name);
        ASSERT_TRUE(entry) << row.name;
        EXPECT_EQ(entry->Role, row.role) << row.name;
        EXPECT_EQ(entry->Owner->Number, row.question) << row.name;
        EXPECT_EQ(entry->Index, row.index) << row.name;
    }
    // Names must match in full and in case: "rb2y" differs from Rb2Y only in case, and "Rb2" is
    // just its beginning.
    for (std::string_view unknown : {"", "Edit2", "rb2y", "Rb2", "Label37", "LabelEnd", "Button1"})
        EXPECT_FALSE(QuestionCatalogue::Find(unknown)) << unknown;
}

TEST(Catalogue, TextsAsQuoted)
{
    // A few texts whose punctuation mixes ASCII and full-width marks.
    EXPECT_EQ(QuestionCatalogue::ByNumber(14).Prompt.Text, "(14) 她是温柔贤惠礼貌待人的?");
    // The commas here are ASCII; the next prompt ends in a full-width question mark and colon.
    EXPECT_EQ(QuestionCatalogue::ByNumber(15).Prompt.Text, "(15) 她总缠着你逛街,总要你花钱?");
    EXPECT_EQ(QuestionCatalogue::ByNumber(1).Prompt.Text, "(1) 她的身高是多少厘米？：");
    // Index 1 is the second option of the pair.
    EXPECT_EQ(QuestionCatalogue::ByNumber(29).Pair.Options[1].Text, "C或D罩杯");
    EXPECT_EQ(QuestionCatalogue::ByNumber(11).Pair.Options[1].Text, "不大喝酒");
}

TEST(AnswerSheet, MapSheetAsOpenedReportsTextsUntrimmed)
{
    // Before anything is set, each field reports its initial text, either empty or "0", and no
    // option is checked.
    MapSheet sheet;
    for (const NumberField* field : QuestionCatalogue::Fields())
        EXPECT_EQ(sheet.FieldText(field->Name), field->InitialText);
    for (const Caption* option : QuestionCatalogue::Options())
        EXPECT_FALSE(sheet.IsChecked(option->Name));
    // The blanks and the letter must come back as given: the sheet neither trims nor checks what
    // is typed.
    sheet.Set("Edit4", " -a ");
    EXPECT_EQ(sheet.FieldText("Edit4"), " -a ");
}

} // namespace
