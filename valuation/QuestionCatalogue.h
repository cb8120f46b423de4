// The fixed table of the 35 questions: prompts, answer kinds and the names of their controls.
// The layout builds the questionnaire from it; the valuation rules and the page bindings name
// its controls, and the tests check that every name they use is one of its.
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
