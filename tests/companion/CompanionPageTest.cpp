/*
 * Checks, on strings and counts alone, how companion page addresses are put together and which
 * click handler each answer option gets. The two address tests share one base address held outside
 * them: the first overrides it and must clear it, since the second reads the base with no
 * override.
 */
#include "companion/CompanionPage.h"
#include "companion/CompanionBindings.h"
#include "companion/Testing.h"
#include "valuation/QuestionCatalogue.h"

#include <gtest/gtest.h>

#include <map>

using namespace vexilda;

namespace {

TEST(CompanionPage, AddressesAreBasePathAndQuery)
{
    SetCompanionBaseAddressForTesting("http://pages.example.org:8080");
    const std::string base = "http://pages.example.org:8080/soft/Quorvel.aspx";
    EXPECT_EQ(CompanionPageAddress(CompanionPageKind::Start), base + "?T=G");
    EXPECT_EQ(CompanionPageAddress(CompanionPageKind::AnswerY), base + "?T=G&A=Y");
    EXPECT_EQ(CompanionPageAddress(CompanionPageKind::AnswerX), base + "?T=G&A=X");
    EXPECT_EQ(CompanionPageAddress(CompanionPageKind::LowValue), base + "?T=G&A=L");
    // A failed EXPECT does not leave the test, so this reset still runs.
    SetCompanionBaseAddressForTesting({});
}

TEST(CompanionPage, BuiltInBaseIsSchemeAndHostAlone)
{
    const std::string base(CompanionBaseAddress());
    // Must stop here on failure: without "//", find gives npos, and npos + 2 wraps to 1.
    ASSERT_TRUE(base.starts_with("http://") || base.starts_with("https://")) << base;
    EXPECT_EQ(base.find('/', base.find("//") + 2), std::string::npos) << base;
    EXPECT_EQ(CompanionPageAddress(CompanionPageKind::Start), base + "/soft/Quorvel.aspx?T=G");
}

TEST(CompanionBindings, FourteenAnswerYTwentyTwoAnswerXTwentyTwoNone)
{
    std::map<std::string_view, int> counts;
    for (const Caption* option : QuestionCatalogue::Options())
        ++counts[CompanionHandlerOf(option->Name)];
    EXPECT_EQ(counts["Rb2NClick"], 14);
    EXPECT_EQ(counts["Rb10NClick"], 22);
    EXPECT_EQ(counts[""], 22);
    // The lookups above insert missing keys, so 3 means no further handler name; 14 + 22 + 22
    // makes 58 options.
    EXPECT_EQ(counts.size(), 3u);
    // The reverse check: the counts miss a binding whose option is not in the catalogue.
    for (const OptionBinding& b : CompanionBindings())
        EXPECT_TRUE(QuestionCatalogue::Find(b.Option)) << b.Option;
}

TEST(CompanionBindings, SpotChecks)
{
    EXPECT_EQ(CompanionHandlerOf("Rb2Y"), "");
    // Handler names do not tell their options: Rb2NClick serves Rb3Y, not Rb2N.
    EXPECT_EQ(CompanionHandlerOf("Rb2N"), "");
    EXPECT_EQ(CompanionHandlerOf("Rb3Y"), "Rb2NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb3N"), "");
    EXPECT_EQ(CompanionHandlerOf("Rb10Y"), "Rb2NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb10N"), "Rb10NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb11Y"), "Rb10NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb11N"), "Rb10NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb35Y"), "Rb10NClick");
    EXPECT_EQ(CompanionHandlerOf("Rb35N"), "");
}

} // namespace
