#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Menu key 3: the records whose header or bases match a query.
void ExtractSubset(Machine& m, RunState& s);

}  // namespace norva
