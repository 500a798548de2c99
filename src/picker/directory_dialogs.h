#pragma once
// Walking drives and directories on the name grid.

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// StartDir may be Dir itself: it is copied first.
void ChooseDirectory(Machine& m, RunState& s, std::string_view StartDir, bool FullMenu,
                     Text255& Dir);
// An upper-case drive letter that passed the test, or Esc (27).
char ChooseDrive(Machine& m, RunState& s);
void ListDirectories(Machine& m, RunState& s, std::string_view ListedDir, bool FullMenu,
                     uint8_t& CellCount);

}  // namespace norva
