#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Loads the .JDB file the user picks into JTable, once.
void LoadJDatabase(Machine& m, RunState& s);

}  // namespace norva
