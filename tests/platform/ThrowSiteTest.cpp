// Where an error was raised, as the "Application Error" box names it.
#include "platform/ThrowSite.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

[[gnu::noinline]] void Raise(int i) { throw std::runtime_error("wrapped " + std::to_string(i)); }

} // namespace

TEST(ThrowSite, ThrowOfTheProgramNamesItsModuleAndPlace)
{
    try {
        Raise(0);
    } catch (const std::exception& e) {
        const ThrowSite site = ThrowSiteOf(e);
        EXPECT_EQ(site.Module, "platform_tests");
        EXPECT_NE(site.Offset, 0u);
    }
}

// After many throws of the program, an error raised inside the standard library (where the hook
// does not reach), its exception at the address of the last of them, names the program itself,
// not the place of an earlier throw; so does that error asked about again.
TEST(ThrowSite, ThrowOutsideTheHookIsNotTakenForAnEarlierOne)
{
    const void* last = nullptr;
    for (int i = 0; i < 40; ++i)
        try {
            Raise(i);
        } catch (const std::exception& e) {
            last = &e;
        }
    try {
        (void)std::stoi("x");
    } catch (const std::invalid_argument& e) {
        if (&e != last)
            GTEST_SKIP() << "the library's exception lies elsewhere; nothing to mistake";
        for (int ask = 0; ask < 2; ++ask) {
            const ThrowSite site = ThrowSiteOf(e);
            EXPECT_EQ(site.Module, "platform_tests");
            EXPECT_EQ(site.Offset, 0u);
        }
    }
}

// A record is used once: the same exception object thrown anew by the program names the new
// place.
TEST(ThrowSite, EachThrowIsNamedByItsOwnRecord)
{
    unsigned long first = 0;
    try {
        Raise(1);
    } catch (const std::exception& e) {
        first = ThrowSiteOf(e).Offset;
        EXPECT_EQ(ThrowSiteOf(e).Offset, 0u); // asked again, the record is gone
    }
    EXPECT_NE(first, 0u);
}
