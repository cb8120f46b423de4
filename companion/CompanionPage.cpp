#include "CompanionPage.h"

#include "CompanionConfig.h"

namespace vexilda {

std::string_view CompanionBaseAddress() { return VEXILDA_COMPANION_BASE_ADDRESS; }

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
