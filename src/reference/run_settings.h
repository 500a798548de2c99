#pragma once
// The run settings dialogs: working directory, chain, mouse strain, Origin label.

#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

void AskWorkDir(Machine& m, RunState& s);
// Returns with ChainChoice '1' or Esc; a chain not built yet ends the program
// (ProgramExit, code 0) with "Under development!!".
void AskChain(Machine& m, RunState& s);
void AskMouseStrain(Machine& m, RunState& s);
// The label is always exactly 8 characters.
void AskOriginField(Machine& m, RunState& s, std::string_view Current, ShortString<8>& Result);

// What the answers set without their dialogs, for the batch command line:
// chain 1's parameters, and the strain of answer 1 to 4 ("" for another key).
void SetAlphaChain(RunState& s);
std::string_view MouseStrainName(char choice);

}  // namespace norva
