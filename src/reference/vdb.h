#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Loads the .VDB file the user picks into VTable, once.
void LoadVDatabase(Machine& m, RunState& s);

}  // namespace norva
