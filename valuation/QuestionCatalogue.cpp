/*
 * Looks up the constant question table by number, by control name, or as flat lists of fields and
 * options. Number and name lookups read the table directly, while the flat lists come from an
 * index built once, on first use. Pointers handed out refer to the table itself, so they stay
 * valid throughout the run.
 */
#include "valuation/QuestionCatalogue.h"

#include <stdexcept>
#include <vector>

namespace vexilda {
namespace {

using catalogue::kQuestions;

struct Index {
    std::vector<const NumberField*> fields;
    std::vector<const Caption*> options;
};

const Index& TheIndex()
{
    // The vectors never change after this one-time, thread-safe initialisation, so spans over them
    // stay valid.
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
    // Relies on the table being in number order: question 6 sits at index 5.
    return kQuestions[number - 1];
}

std::optional<CatalogueEntry> QuestionCatalogue::Find(std::string_view name)
{
    for (const Question& q : kQuestions) {
        // Without the count check, an empty name would match the blank SecondPrompt of a one-field
        // question.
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
    // The fixed-extent span requires exactly this size: five single-field questions plus question
    // 6's two fields give 7.
    if (fields.size() != kFieldCount)
        throw std::logic_error("the catalogue's fields are not its field count");
    return std::span<const NumberField* const, kFieldCount>(fields.data(), kFieldCount);
}
std::span<const Caption* const> QuestionCatalogue::Options() { return TheIndex().options; }

} // namespace vexilda
