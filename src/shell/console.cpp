/*
 * Small helpers that turn Machine calls for sound, keys, display and cursor into what the picker
 * needs, keeping no state of their own.
 */
#include "shell/console.h"

namespace norva {

void Beep(Machine& m) {
  m.Sound(100, 100);
}

bool PeekKey(Machine& m, char& Ch, bool& Extended) {
  Extended = false;
  Ch = static_cast<char>(255);
  PcKey k;
  if (!m.PeekKey(k)) {
    return false;
  }
  // A zero character marks an extended key, whose scan code goes out in Ch instead.
  if (k.ch != 0) {
    Ch = static_cast<char>(k.ch);
  } else {
    Ch = static_cast<char>(k.scan);
    Extended = true;
  }
  return true;
}

uint8_t DisplayKind(Machine& m) {
  Adapter a = m.DisplayAdapter();
  if (a == Adapter::kEga || a == Adapter::kVga) {
    return 2;
  }
  return m.VideoMode() == 7 ? 0 : 1;
}

void CursorOff(Machine& m) {
  m.SetCursorShape(0x0E, 0x00);
}

void CursorOn(Machine& m) {
  m.SetCursorShape(0x06, 0x07);
}

}  // namespace norva
