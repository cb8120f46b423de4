#include "companion/CompanionBindings.h"

#include <array>

namespace vexilda {
namespace {

constexpr std::string_view Y = AnswerYHandler, X = AnswerXHandler;

constexpr std::array<OptionBinding, 36> kBindings{{
    {"Rb3Y", Y},  {"Rb8Long", Y}, {"RadioButton2", Y}, {"Rb9Y", Y},  {"Rb9N", Y},  {"Rb10Y", Y},
    {"Rb10N", X}, {"Rb11Y", X},   {"Rb11N", X},        {"Rb12Y", Y}, {"Rb12N", Y}, {"Rb13Y", X},
    {"Rb14Y", X}, {"Rb15Y", Y},   {"Rb15N", Y},        {"Rb16Y", X}, {"Rb17Y", Y}, {"Rb17N", Y},
    {"Rb18Y", X}, {"Rb19Y", X},   {"Rb20Y", Y},        {"Rb20N", Y}, {"Rb21Y", X}, {"Rb22Y", X},
    {"Rb23Y", X}, {"Rb24Y", X},   {"Rb25Y", X},        {"Rb26Y", X}, {"Rb28Y", X}, {"Rb29AB", X},
    {"Rb30Y", X}, {"Rb31Y", X},   {"Rb32Y", X},        {"Rb33Y", X}, {"Rb34Y", X}, {"Rb35Y", X},
}};

} // namespace

std::span<const OptionBinding> CompanionBindings() { return kBindings; }

std::string_view CompanionHandlerOf(std::string_view option)
{
    for (const OptionBinding& b : kBindings)
        if (b.Option == option)
            return b.Handler;
    return {};
}

} // namespace vexilda
