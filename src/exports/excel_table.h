#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Menu key 4: an annotated file as a 13-column comma-separated table.
void ExportExcelTable(Machine& m, RunState& s);

}  // namespace norva
