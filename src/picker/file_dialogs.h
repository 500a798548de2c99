#pragma once
// The three file dialogs: pick an existing file, pick or type an output name,
// type a name that is not on the list.

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

// False when the user cancelled: Esc, or Enter on an empty line (FileName is
// then empty). FileName is also empty, with true, when an arrow was left
// waiting for the active list.
bool ReadFileName(Machine& m, RunState& s, Text255& FileName, uint8_t X, uint8_t Y, bool ListActive,
                  std::string_view DefaultExt);
bool IsNewName(Machine& m, RunState& s, std::string_view Candidate, uint8_t CellCount);
void PickFile(Machine& m, RunState& s, std::string_view FileMask, Text255& FileName);
void PickOrEnterFile(Machine& m, RunState& s, std::string_view FileMask, Text255& FileName,
                     std::string_view DefaultExt);
void PickNewFile(Machine& m, RunState& s, std::string_view FileMask, Text255& FileName,
                 std::string_view DefaultExt);

}  // namespace norva
