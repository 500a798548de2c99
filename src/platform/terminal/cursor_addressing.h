#pragma once
// Whether the terminal that TERM names can place the cursor. Apart from the
// backend because <term.h> defines macros (lines, columns, ...) that would
// collide with ordinary names there.

#include <string>

namespace norva {

// Empty when it can, or when TERM names no known terminal (newterm says so
// then); otherwise the reason to give the user.
std::string WhyNoCursorAddressing();

}  // namespace norva
