#pragma once
// The run settings dialogs: working directory, chain, mouse strain, Origin label.

#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

void AskWorkDir(Machine& m, RunState& s);
void AskChain(Machine& m, RunState& s);
void AskMouseStrain(Machine& m, RunState& s);
// The label is always exactly 8 characters.
void AskOriginField(Machine& m, RunState& s, std::string_view Current, ShortString<8>& Result);

}  // namespace norva
