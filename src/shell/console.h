#pragma once
// The five console operations the picker relies on.

#include <cstdint>

#include "platform/machine.h"

namespace norva {

// A 100 Hz tone for 100 ms.
void Beep(Machine& m);
// Looks at the waiting key without taking it and without waiting. With no key
// waiting, Ch is 255 and the result is false; the result tells a waiting key
// of code 255 apart from none.
bool PeekKey(Machine& m, char& Ch, bool& Extended);
// 2: EGA or better; else 0 in the monochrome mode 7 and 1 in any other mode.
uint8_t DisplayKind(Machine& m);
void CursorOff(Machine& m);
void CursorOn(Machine& m);

// Upper-cases a to z only, as the prompts that take letters do.
constexpr char UpCase(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr uint8_t UpCase(uint8_t c) {
  return static_cast<uint8_t>(UpCase(static_cast<char>(c)));
}

}  // namespace norva
