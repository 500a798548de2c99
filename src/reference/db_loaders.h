#pragma once
// The start-up loaders of the gene databases: each lets the user pick a file
// and reads it into its table, once per run.

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Loads the .VDB file the user picks into VTable, once.
void LoadVDatabase(Machine& m, RunState& s);
// Loads the .JDB file the user picks into JTable, once.
void LoadJDatabase(Machine& m, RunState& s);

}  // namespace norva
