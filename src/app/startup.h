#pragma once
// Start-up, the title screen, the main menu and its dispatch.

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

void ResetRunState(Machine& m, RunState& s);
void TitleScreen(Machine& m, RunState& s);
void MainMenu(Machine& m, RunState& s);
// The operation a menu key chooses; returns false for a key with none.
bool DispatchMenuKey(Machine& m, RunState& s, char key);
// The whole program from start-up to the quit. Ends by throwing ProgramExit
// for the early ends; returns the exit code of the quit.
int RunProgram(Machine& m, RunState& s);

}  // namespace norva
