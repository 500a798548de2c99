#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Key $: the first 250 records as a DRASK set file.
void ExportSetFile(Machine& m, RunState& s);

}  // namespace norva
