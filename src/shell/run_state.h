#pragma once
// Every program-wide variable, under its own name, zeroed at start. Routines
// take (Machine&, RunState&); there are no globals.

#include <array>
#include <cstdint>
#include <string>

#include "platform/short_string.h"
#include "platform/text_file.h"
#include "shell/gene_tables.h"
#include "shell/seq_buffer.h"

namespace norva {

using Text255 = ShortString<255>;
using Text80 = ShortString<80>;

constexpr char kEscKey = 27;

// The blank annotated header whose result fields the clean-up copies.
constexpr const char* kHeaderTemplate = "---------------|No Orig.|No V      |No J    |-|0   |0   |";

struct RunState {
  // Start-up and menu.
  char MenuKey = 0;
  bool QuitRequested = false;
  char LastKey = 0;
  Text80 HeaderTemplate;

  // Record state. Positions are 32-bit inside: records are never cut.
  SeqBuffer SeqBuf;
  int32_t SeqLen = 0;
  Text80 CurHeader;
  Text80 NextHeader;

  // Operation state.
  Text255 WorkDir;
  Text255 OpDir;
  Text255 InputName;
  Text255 OutputName;
  InputFile InFile;
  OutputFile OutFile;

  // Run settings.
  char ChainChoice = 0;
  int16_t VSearchSpan = 0;
  int16_t JSearchSpan = 0;
  uint8_t CleanTrim = 0;
  ShortString<8> MouseStrain;
  ShortString<8> OriginName;

  // Gene tables; entry i is at index i - 1.
  std::array<VEntry, kMaxVEntries> VTable{};
  int16_t VCount = 0;
  bool VLoaded = false;
  std::array<JEntry, kMaxJEntries> JTable{};
  int16_t JCount = 0;
  bool JLoaded = false;

  // Picker.
  int16_t ScreenLines = 0;
  int16_t ListRows = 0;
};

}  // namespace norva
