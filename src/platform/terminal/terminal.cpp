// Placeholder until the ncurses backend lands: a scripted machine with no keys.
#include "platform/terminal/terminal.h"

#include "platform/scripted.h"

namespace norva {

std::unique_ptr<Backend> MakeTerminalBackend() { return std::make_unique<ScriptedBackend>(); }

}  // namespace norva
