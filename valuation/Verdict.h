// The message that states the result of one valuation.
#pragma once

#include "valuation/Valuation.h"

#include <string>
#include <string_view>

namespace vexilda {

inline constexpr std::string_view VerdictLead = "经计算，你的女朋友价值：";
inline constexpr std::string_view VerdictUnit = "元。";
inline constexpr std::string_view VerdictSeparator = "\r";
inline constexpr std::string_view VerdictAdvice = "如果她真是这样的人，那快分手吧！";

struct Verdict {
    ValueType Value = 0;
    std::string MessageText;
    bool IsLow = false; // the value is below zero
};

Verdict ComposeVerdict(ValueType value);

} // namespace vexilda
