#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Menu key 5: the V-by-J count matrix of an annotated file.
void BuildVJTable(Machine& m, RunState& s);

}  // namespace norva
