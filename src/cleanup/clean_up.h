#pragma once

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// Menu key 1: raw reads to clean, positive-strand records with the fixed header.
void CleanUpSequences(Machine& m, RunState& s);

}  // namespace norva
