// The fixed table of the 35 questions: prompts, answer kinds and the names of their controls, each
// name written here once. The layout builds the questionnaire from it; the valuation rules and the
// page bindings take their controls' names from it by question number.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace vexilda {

enum class AnswerKind { NumberField, OptionPair };

struct Caption {
    std::string_view Name;
    std::string_view Text;
};

struct NumberField {
    std::string_view Name;
    int MaxLength;
    std::string_view InitialText;
};

struct OptionPair {
    std::string_view Panel;
    std::array<Caption, 2> Options; // first, then second
};

struct Question {
    int Number;
    Caption Prompt;
    AnswerKind Kind;
    // NumberField: one field, or two with a second prompt between them (question 6).
    std::array<NumberField, 2> Fields;
    int FieldCount;
    Caption SecondPrompt;
    // OptionPair.
    OptionPair Pair;
};

enum class ControlRole { Prompt, Field, Panel, Option };

// What a control name stands for in the catalogue.
struct CatalogueEntry {
    ControlRole Role;
    const Question* Owner;
    int Index; // field, option or prompt index within the question (Label8 is prompt 1)
};

namespace catalogue {

namespace detail {
constexpr Question Field(int number, Caption prompt, NumberField field)
{
    return {number, prompt, AnswerKind::NumberField, {field, {}}, 1, {}, {}};
}

constexpr Question Pair(int number, Caption prompt, std::string_view panel, Caption first,
                        Caption second)
{
    return {number, prompt, AnswerKind::OptionPair, {}, 0, {}, {panel, {first, second}}};
}

} // namespace detail

// The questions, in question order: the one place their controls are named.
inline constexpr std::array<Question, 35> kQuestions{{
    detail::Field(1, {"Label1", "(1) 她的身高是多少厘米？："}, {"Edit1", 3, ""}),
    detail::Pair(2, {"Label2", "(2) 她会跳舞吗？"}, "Panel1", {"Rb2Y", "会"}, {"Rb2N", "不会"}),
    detail::Pair(3, {"Label3", "(3) 会唱歌吗？"}, "Panel4", {"Rb3Y", "会"}, {"Rb3N", "不会"}),
    detail::Field(4, {"Label5", "(4) 她的体重约多少千克（公斤）？"}, {"Edit4", 3, ""}),
    detail::Field(5, {"Label6", "(5) 她是近视眼，眼睛度数（视力正常请填0）："}, {"Edit5", 4, "0"}),
    {6,
     {"Label7", "(6) 她谈过恋爱，被别人甩了多少次？"},
     AnswerKind::NumberField,
     {NumberField{"Edit61", 2, "0"}, NumberField{"Edit62", 3, "0"}},
     2,
     {"Label8", "甩了别人多少次？："},
     {}},
    detail::Field(7, {"Label9", "(7) 她的年龄是？"}, {"Edit7", 2, ""}),
    detail::Pair(8, {"Label28", "(8) 她留的："}, "Panel21", {"Rb8Long", "长发"},
                 {"RadioButton2", "短发"}),
    detail::Field(9, {"Label10", "(9) 她有多少项病史？"}, {"Edit8", 2, "0"}),
    detail::Pair(10, {"Label11", "(10) 她会打麻将吗？"}, "Panel3", {"Rb9Y", "会"},
                 {"Rb9N", "不会"}),
    detail::Pair(11, {"Label19", "(11) 她："}, "Panel5", {"Rb10Y", "嗜酒"}, {"Rb10N", "不大喝酒"}),
    detail::Pair(12, {"Label12", "(12) 她："}, "Panel6", {"Rb11Y", "抽烟"}, {"Rb11N", "不抽烟"}),
    detail::Pair(13, {"Label4", "(13) 她会做饭吗？"}, "Panel7", {"Rb12Y", "会"}, {"Rb12N", "不会"}),
    detail::Pair(14, {"Label13", "(14) 她是温柔贤惠礼貌待人的?"}, "Panel8", {"Rb13Y", "是"},
                 {"Rb13N", "不是"}),
    detail::Pair(15, {"Label14", "(15) 她总缠着你逛街,总要你花钱?"}, "Panel9", {"Rb14Y", "是"},
                 {"Rb14N", "不是"}),
    detail::Pair(16, {"Label15", "(16) 她不爱慕虚荣,在你困难时不离不弃？"}, "Panel10",
                 {"Rb15Y", "会"}, {"Rb15N", "不会"}),
    detail::Pair(17, {"Label16", "(17) 她经常非主流浮夸打扮？"}, "Panel11", {"Rb16Y", "是"},
                 {"Rb16N", "不是"}),
    detail::Pair(18, {"Label17", "(18) 她会关心你，不让你抽烟、喝酒吗？"}, "Panel12",
                 {"Rb17Y", "会"}, {"Rb17N", "不会"}),
    detail::Pair(19, {"Label18", "(19) 平时不打扰你的个人生活"}, "Panel2", {"Rb18Y", "是"},
                 {"Rb18N", "不是"}),
    detail::Pair(20, {"Label20", "(20) 她会按照你喜欢的方式打扮自己"}, "Panel13", {"Rb19Y", "是"},
                 {"Rb19N", "不是"}),
    detail::Pair(21, {"Label21", "(21) 她会洗衣服、做家务吗？"}, "Panel14", {"Rb20Y", "会"},
                 {"Rb20N", "不会"}),
    detail::Pair(22, {"Label22", "(22) 你们每天都要吵架"}, "Panel15", {"Rb21Y", "是"},
                 {"Rb21N", "不是"}),
    detail::Pair(23, {"Label23", "(23) 吵架不管是不是她错，总是她先找你"}, "Panel16",
                 {"Rb22Y", "是"}, {"Rb22N", "不是"}),
    detail::Pair(24, {"Label24", "(24) 初吻对象是你吗？"}, "Panel17", {"Rb23Y", "是"},
                 {"Rb23N", "不是"}),
    detail::Pair(25, {"Label25", "(25) 会送你她亲手做的东西"}, "Panel18", {"Rb24Y", "是"},
                 {"Rb24N", "不是"}),
    detail::Pair(26, {"Label26", "(26) 她总说你丑"}, "Panel19", {"Rb25Y", "是"}, {"Rb25N", "不是"}),
    detail::Pair(27, {"Label27", "(27) 她是成熟稳重的"}, "Panel20", {"Rb26Y", "是"},
                 {"Rb26N", "不是"}),
    detail::Pair(28, {"Label29", "(28) 她有可爱的酒窝"}, "Panel22", {"Rb28Y", "是"},
                 {"RadioButton3", "不是"}),
    detail::Pair(29, {"Label30", "(29) 她的胸部是？"}, "Panel23", {"Rb29AB", "A或B罩杯"},
                 {"Rb29CD", "C或D罩杯"}),
    detail::Pair(30, {"Label31", "(30) 初夜对象："}, "Panel24", {"Rb30Y", "是你"},
                 {"Rb30N", "不是你"}),
    detail::Pair(31, {"Label32", "(31) 她喜欢小朋友吗？"}, "Panel25", {"Rb31Y", "是"},
                 {"Rb31N", "不是"}),
    detail::Pair(32, {"Label33", "(32) 初恋对象是你吗？"}, "Panel26", {"Rb32Y", "是"},
                 {"Rb32N", "不是"}),
    detail::Pair(33, {"Label34", "(33) 她喜欢针线活？"}, "Panel27", {"Rb33Y", "是"},
                 {"Rb33N", "不是"}),
    detail::Pair(34, {"Label35", "(34) 她懂得自重,不会和别的男人动作亲密"}, "Panel28",
                 {"Rb34Y", "是"}, {"Rb34N", "不是"}),
    detail::Pair(35, {"Label36", "(35) 跟你在一起爱笑吗？"}, "Panel29", {"Rb35Y", "是"},
                 {"Rb35N", "不是"}),
}};

inline constexpr int kFirst = 0, kSecond = 1;

// The name of a number field or an option, by its question's number; a question of the other
// kind is an error (at compile time, in a constant expression).
constexpr std::string_view FieldOf(int question, int index = 0)
{
    const Question& q = kQuestions.at(static_cast<std::size_t>(question - 1));
    if (q.Kind != AnswerKind::NumberField || index >= q.FieldCount)
        throw "not a number field of that question";
    return q.Fields.at(static_cast<std::size_t>(index)).Name;
}
constexpr std::string_view OptionOf(int question, int which)
{
    const Question& q = kQuestions.at(static_cast<std::size_t>(question - 1));
    if (q.Kind != AnswerKind::OptionPair)
        throw "not an option pair";
    return q.Pair.Options.at(static_cast<std::size_t>(which)).Name;
}

} // namespace catalogue

class QuestionCatalogue {
public:
    // All 35 questions, in question order.
    static std::span<const Question> Questions();
    // The question of the given number (1..35).
    static const Question& ByNumber(int number);
    // The entry of a control name such as "Edit1" or "Rb30N"; none for an unknown name.
    static std::optional<CatalogueEntry> Find(std::string_view name);

    static constexpr std::size_t kFieldCount = 7;

    // The seven number fields and the 58 options, in question order.
    static std::span<const NumberField* const, kFieldCount> Fields();
    static std::span<const Caption* const> Options();
};

} // namespace vexilda
