#pragma once
// What stands behind the screen, the keyboard, the speaker and the clock: a
// real terminal, or a script in tests.

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/text_screen.h"

namespace norva {

enum class Adapter { kCga, kEga, kVga, kOther };

class Backend {
 public:
  virtual ~Backend() = default;
  // Show the screen as it now stands.
  virtual void Present(const TextScreen& screen) = 0;
  // Move decoded keys into `kb`, waiting up to timeout_ms (-1: until a key comes).
  virtual void PumpKeys(Keyboard& kb, int timeout_ms) = 0;
  virtual void Sound(int hz, int ms) = 0;
  virtual void Delay(int ms) = 0;
  virtual uint64_t NowMs() = 0;
  virtual Adapter DisplayAdapter() const { return Adapter::kVga; }
  // Rows of the text mode in force when the program started: 25, 43 or 50.
  virtual int StartupRows() const { return 25; }
  // BIOS video mode: 3 for colour text, 7 for the monochrome text mode.
  virtual uint8_t VideoMode() const { return 3; }
  // A signal asked the program to end: its exit code, else 0.
  virtual int PendingInterrupt() { return 0; }
  // Give the terminal back to the user; called once, before the program ends.
  virtual void Restore() {}
};

}  // namespace norva
