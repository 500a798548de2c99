#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Key X: a numbered table of the reverse-complemented sequences.
void ExportPlainTable(Machine& m, RunState& s);

}  // namespace norva
