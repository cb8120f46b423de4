#include "valuation/QuestionCatalogue.h"

#include <stdexcept>
#include <vector>

namespace vexilda {
namespace {

constexpr Question Field(int number, Caption prompt, NumberField field)
{
    return {number, prompt, AnswerKind::NumberField, {field, {}}, 1, {}, {}};
}

constexpr Question Pair(int number, Caption prompt, std::string_view panel, Caption first,
                        Caption second)
{
    return {number, prompt, AnswerKind::OptionPair, {}, 0, {}, {panel, {first, second}}};
}

constexpr std::array<Question, 35> kQuestions{{
    Field(1, {"Label1", "(1) 她的身高是多少厘米？："}, {"Edit1", 3, ""}),
    Pair(2, {"Label2", "(2) 她会跳舞吗？"}, "Panel1", {"Rb2Y", "会"}, {"Rb2N", "不会"}),
    Pair(3, {"Label3", "(3) 会唱歌吗？"}, "Panel4", {"Rb3Y", "会"}, {"Rb3N", "不会"}),
    Field(4, {"Label5", "(4) 她的体重约多少千克（公斤）？"}, {"Edit4", 3, ""}),
    Field(5, {"Label6", "(5) 她是近视眼，眼睛度数（视力正常请填0）："}, {"Edit5", 4, "0"}),
    {6,
     {"Label7", "(6) 她谈过恋爱，被别人甩了多少次？"},
     AnswerKind::NumberField,
     {NumberField{"Edit61", 2, "0"}, NumberField{"Edit62", 3, "0"}},
     2,
     {"Label8", "甩了别人多少次？："},
     {}},
    Field(7, {"Label9", "(7) 她的年龄是？"}, {"Edit7", 2, ""}),
    Pair(8, {"Label28", "(8) 她留的："}, "Panel21", {"Rb8Long", "长发"}, {"RadioButton2", "短发"}),
    Field(9, {"Label10", "(9) 她有多少项病史？"}, {"Edit8", 2, "0"}),
    Pair(10, {"Label11", "(10) 她会打麻将吗？"}, "Panel3", {"Rb9Y", "会"}, {"Rb9N", "不会"}),
    Pair(11, {"Label19", "(11) 她："}, "Panel5", {"Rb10Y", "嗜酒"}, {"Rb10N", "不大喝酒"}),
    Pair(12, {"Label12", "(12) 她："}, "Panel6", {"Rb11Y", "抽烟"}, {"Rb11N", "不抽烟"}),
    Pair(13, {"Label4", "(13) 她会做饭吗？"}, "Panel7", {"Rb12Y", "会"}, {"Rb12N", "不会"}),
    Pair(14, {"Label13", "(14) 她是温柔贤惠礼貌待人的?"}, "Panel8", {"Rb13Y", "是"},
         {"Rb13N", "不是"}),
    Pair(15, {"Label14", "(15) 她总缠着你逛街,总要你花钱?"}, "Panel9", {"Rb14Y", "是"},
         {"Rb14N", "不是"}),
    Pair(16, {"Label15", "(16) 她不爱慕虚荣,在你困难时不离不弃？"}, "Panel10", {"Rb15Y", "会"},
         {"Rb15N", "不会"}),
    Pair(17, {"Label16", "(17) 她经常非主流浮夸打扮？"}, "Panel11", {"Rb16Y", "是"},
         {"Rb16N", "不是"}),
    Pair(18, {"Label17", "(18) 她会关心你，不让你抽烟、喝酒吗？"}, "Panel12", {"Rb17Y", "会"},
         {"Rb17N", "不会"}),
    Pair(19, {"Label18", "(19) 平时不打扰你的个人生活"}, "Panel2", {"Rb18Y", "是"},
         {"Rb18N", "不是"}),
    Pair(20, {"Label20", "(20) 她会按照你喜欢的方式打扮自己"}, "Panel13", {"Rb19Y", "是"},
         {"Rb19N", "不是"}),
    Pair(21, {"Label21", "(21) 她会洗衣服、做家务吗？"}, "Panel14", {"Rb20Y", "会"},
         {"Rb20N", "不会"}),
    Pair(22, {"Label22", "(22) 你们每天都要吵架"}, "Panel15", {"Rb21Y", "是"}, {"Rb21N", "不是"}),
    Pair(23, {"Label23", "(23) 吵架不管是不是她错，总是她先找你"}, "Panel16", {"Rb22Y", "是"},
         {"Rb22N", "不是"}),
    Pair(24, {"Label24", "(24) 初吻对象是你吗？"}, "Panel17", {"Rb23Y", "是"}, {"Rb23N", "不是"}),
    Pair(25, {"Label25", "(25) 会送你她亲手做的东西"}, "Panel18", {"Rb24Y", "是"},
         {"Rb24N", "不是"}),
    Pair(26, {"Label26", "(26) 她总说你丑"}, "Panel19", {"Rb25Y", "是"}, {"Rb25N", "不是"}),
    Pair(27, {"Label27", "(27) 她是成熟稳重的"}, "Panel20", {"Rb26Y", "是"}, {"Rb26N", "不是"}),
    Pair(28, {"Label29", "(28) 她有可爱的酒窝"}, "Panel22", {"Rb28Y", "是"},
         {"RadioButton3", "不是"}),
    Pair(29, {"Label30", "(29) 她的胸部是？"}, "Panel23", {"Rb29AB", "A或B罩杯"},
         {"Rb29CD", "C或D罩杯"}),
    Pair(30, {"Label31", "(30) 初夜对象："}, "Panel24", {"Rb30Y", "是你"}, {"Rb30N", "不是你"}),
    Pair(31, {"Label32", "(31) 她喜欢小朋友吗？"}, "Panel25", {"Rb31Y", "是"}, {"Rb31N", "不是"}),
    Pair(32, {"Label33", "(32) 初恋对象是你吗？"}, "Panel26", {"Rb32Y", "是"}, {"Rb32N", "不是"}),
    Pair(33, {"Label34", "(33) 她喜欢针线活？"}, "Panel27", {"Rb33Y", "是"}, {"Rb33N", "不是"}),
    Pair(34, {"Label35", "(34) 她懂得自重,不会和别的男人动作亲密"}, "Panel28", {"Rb34Y", "是"},
         {"Rb34N", "不是"}),
    Pair(35, {"Label36", "(35) 跟你在一起爱笑吗？"}, "Panel29", {"Rb35Y", "是"}, {"Rb35N", "不是"}),
}};

struct Index {
    std::vector<const NumberField*> fields;
    std::vector<const Caption*> options;
};

const Index& TheIndex()
{
    static const Index index = [] {
        Index built;
        for (const Question& q : kQuestions) {
            for (int i = 0; i < q.FieldCount; ++i)
                built.fields.push_back(&q.Fields[i]);
            if (q.Kind == AnswerKind::OptionPair)
                for (const Caption& option : q.Pair.Options)
                    built.options.push_back(&option);
        }
        return built;
    }();
    return index;
}

} // namespace

std::span<const Question> QuestionCatalogue::Questions() { return kQuestions; }

const Question& QuestionCatalogue::ByNumber(int number)
{
    if (number < 1 || number > static_cast<int>(kQuestions.size()))
        throw std::out_of_range("no question with that number");
    return kQuestions[number - 1];
}

std::optional<CatalogueEntry> QuestionCatalogue::Find(std::string_view name)
{
    for (const Question& q : kQuestions) {
        if (q.Prompt.Name == name || (q.FieldCount == 2 && q.SecondPrompt.Name == name))
            return CatalogueEntry{ControlRole::Prompt, &q, q.Prompt.Name == name ? 0 : 1};
        for (int i = 0; i < q.FieldCount; ++i)
            if (q.Fields[i].Name == name)
                return CatalogueEntry{ControlRole::Field, &q, i};
        if (q.Kind != AnswerKind::OptionPair)
            continue;
        if (q.Pair.Panel == name)
            return CatalogueEntry{ControlRole::Panel, &q, 0};
        for (int i = 0; i < 2; ++i)
            if (q.Pair.Options[i].Name == name)
                return CatalogueEntry{ControlRole::Option, &q, i};
    }
    return std::nullopt;
}

std::span<const NumberField* const, QuestionCatalogue::kFieldCount> QuestionCatalogue::Fields()
{
    const std::vector<const NumberField*>& fields = TheIndex().fields;
    if (fields.size() != kFieldCount)
        throw std::logic_error("the catalogue's fields are not its field count");
    return std::span<const NumberField* const, kFieldCount>(fields.data(), kFieldCount);
}
std::span<const Caption* const> QuestionCatalogue::Options() { return TheIndex().options; }

} // namespace vexilda
