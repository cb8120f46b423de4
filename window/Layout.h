// The stored layout of the main window: one record per control, built from the question
// table so that every name and caption is written once.
#pragma once

#include "platform/Forms.h"

namespace vexilda {

const TFormRecord& Form1Layout();

} // namespace vexilda
