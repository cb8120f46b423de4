/*
 * Joins a base address, a common path and a query chosen by the page kind into one address. The
 * base is the compiled-in one unless a test has set another.
 */
#include "companion/CompanionPage.h"

#include "companion/CompanionConfig.h"
#include "companion/Testing.h"

namespace vexilda {

namespace {
// Created at the first call, so it is ready whenever it is asked for.
std::string& AddressForTesting()
{
    static std::string address;
    return address;
}
} // namespace

std::string_view CompanionBaseAddress()
{
    const std::string& testing = AddressForTesting();
    // The view may point into the testing string, so it must not be kept across a change of that
    // address; setting an empty one brings back the compiled-in base.
    return testing.empty() ? std::string_view(VEXILDA_COMPANION_BASE_ADDRESS) : testing;
}

void SetCompanionBaseAddressForTesting(std::string address)
{
    AddressForTesting() = std::move(address);
}

std::string_view CompanionPageQuery(CompanionPageKind kind)
{
    switch (kind) {
    case CompanionPageKind::Start: return "?T=G";
    case CompanionPageKind::AnswerY: return "?T=G&A=Y";
    case CompanionPageKind::AnswerX: return "?T=G&A=X";
    case CompanionPageKind::LowValue: return "?T=G&A=L";
    }
    return "?T=G";
}

std::string CompanionPageAddress(CompanionPageKind kind)
{
    std::string address(CompanionBaseAddress());
    address += CompanionPagePath;
    address += CompanionPageQuery(kind);
    return address;
}

} // namespace vexilda
