#pragma once
// The real terminal: draws the text screen with ncursesw (CP437 glyphs as
// Unicode, or ASCII stand-ins without a UTF-8 locale), decodes keys into PC
// keys, and always gives the terminal back, also after Ctrl-C or any signal
// that would end the program.

#include <memory>

#include "platform/backend.h"

namespace norva {

std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace norva
