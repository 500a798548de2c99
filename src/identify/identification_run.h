#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Menu key 2: V, J and CDR3 of every record, written into its header.
void RunIdentification(Machine& m, RunState& s);

}  // namespace norva
