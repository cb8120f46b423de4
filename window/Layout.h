// The stored layout of the main window: one record per control, built from the question
// table so that every name and caption is written once.
#pragma once

#include "Forms.h"

namespace vexilda {

const TFormRecord& Form1Layout();


// Placement of one question's controls in the questionnaire pane, in content coordinates.
struct QuestionPlacement {
    int Question;
    int LabelLeft, LabelTop, LabelWidth; // width 0: sized to its text
    int Left, Top, Width;                // the field or panel
    int TabOrder;
    int Option1Left, Option1Width, Option2Left, Option2Width;
};

std::span<const QuestionPlacement> QuestionPlacements();

} // namespace vexilda
