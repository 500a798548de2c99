#pragma once
// The grid of 13-column name cells drawn straight into video memory, its
// highlight, and the selection loop shared by the file and directory dialogs.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

constexpr int kMaxListCells = 132;
constexpr uint8_t kHighlightStep = 49;
constexpr uint8_t kCellBar = 222;

using CellString = ShortString<12>;
// Entries 1..132 at indices 1..132; index 0 unused.
using NameTable = std::array<CellString, kMaxListCells + 1>;

void DetectScreenLines(Machine& m, RunState& s);
void ListFiles(Machine& m, RunState& s, std::string_view FileMask, uint8_t& CellCount);
void SortNames(NameTable& Table, int16_t Lo, int16_t Hi);
void HighlightCell(Machine& m, RunState& s, uint8_t n);
void UnhighlightCell(Machine& m, RunState& s, uint8_t n);
void ReadCellName(Machine& m, RunState& s, uint8_t n, Text255& CellName);
// False when the user left the list with Esc (Chosen is then empty). Chosen is
// also empty, with true, when a typed key was left waiting for the caller.
bool SelectFromList(Machine& m, RunState& s, uint8_t CellCount, Text255& Chosen,
                    bool TypingAllowed);

}  // namespace norva
