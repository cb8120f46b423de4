/*
 * Holds a fixed table that pairs options with page-request handlers, and looks handlers up in it.
 * CompanionBindings gives a view of the whole table, CompanionHandlerOf the handler of one option.
 * The table is a compile-time constant that lasts as long as the program, so the views handed out
 * stay valid.
 */
#include "companion/CompanionBindings.h"

#include "valuation/QuestionCatalogue.h"

#include <array>

namespace vexilda {
namespace {

using catalogue::kFirst;
using catalogue::kSecond;
using catalogue::OptionOf;
// Each row of the table names its handler by one of these two. A new row needs the array's size
// raised with it: too small a size does not compile, too large a one leaves empty bindings at the
// end.
constexpr std::string_view Y = AnswerYHandler, X = AnswerXHandler;

// By question: the option and the page its click asks for.
constexpr std::array<OptionBinding, 36> kBindings{{
    {OptionOf(3, kFirst), Y},   {OptionOf(8, kFirst), Y},   {OptionOf(8, kSecond), Y},
    {OptionOf(10, kFirst), Y},  {OptionOf(10, kSecond), Y}, {OptionOf(11, kFirst), Y},
    {OptionOf(11, kSecond), X}, {OptionOf(12, kFirst), X},  {OptionOf(12, kSecond), X},
    {OptionOf(13, kFirst), Y},  {OptionOf(13, kSecond), Y}, {OptionOf(14, kFirst), X},
    {OptionOf(15, kFirst), X},  {OptionOf(16, kFirst), Y},  {OptionOf(16, kSecond), Y},
    {OptionOf(17, kFirst), X},  {OptionOf(18, kFirst), Y},  {OptionOf(18, kSecond), Y},
    {OptionOf(19, kFirst), X},  {OptionOf(20, kFirst), X},  {OptionOf(21, kFirst), Y},
    {OptionOf(21, kSecond), Y}, {OptionOf(22, kFirst), X},  {OptionOf(23, kFirst), X},
    {OptionOf(24, kFirst), X},  {OptionOf(25, kFirst), X},  {OptionOf(26, kFirst), X},
    {OptionOf(27, kFirst), X},  {OptionOf(28, kFirst), X},  {OptionOf(29, kFirst), X},
    {OptionOf(30, kFirst), X},  {OptionOf(31, kFirst), X},  {OptionOf(32, kFirst), X},
    {OptionOf(33, kFirst), X},  {OptionOf(34, kFirst), X},  {OptionOf(35, kFirst), X},
}};

} // namespace

std::span<const OptionBinding> CompanionBindings() { return kBindings; }

std::string_view CompanionHandlerOf(std::string_view option)
{
    // An option without a row, such as the second of question 3, falls through to the empty view.
    for (const OptionBinding& b : kBindings)
        if (b.Option == option)
            return b.Handler;
    return {};
}

} // namespace vexilda
