#pragma once
// The test backend: keys come from a script, sounds and delays are recorded on
// a virtual clock, and the screen is read as text. When the program waits for
// a key that the script does not hold, the run ends with ScriptExhausted, so a
// test never hangs.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace norva {

struct ScriptExhausted {
  std::string screen;  // what the program showed while it waited
};

class ScriptedBackend : public Backend {
 public:
  struct SoundEvent {
    int hz;
    int ms;
  };

  // Each byte becomes one key; '\n' is typed as Enter (13).
  ScriptedBackend& Type(std::string_view text);
  ScriptedBackend& Key(uint8_t ch);
  ScriptedBackend& Enter() { return Key(13); }
  ScriptedBackend& Esc() { return Key(27); }
  ScriptedBackend& Extended(uint8_t scan);
  ScriptedBackend& Up() { return Extended(72); }
  ScriptedBackend& Down() { return Extended(80); }
  ScriptedBackend& Left() { return Extended(75); }
  ScriptedBackend& Right() { return Extended(77); }
  bool ScriptEmpty() const { return script_.empty(); }

  void SetAdapter(Adapter a) { adapter_ = a; }
  void SetStartupRows(int rows) { startup_rows_ = rows; }
  void SetVideoMode(uint8_t mode) { video_mode_ = mode; }
  void SetInterrupt(int code) { interrupt_ = code; }
  // Record the screen text every time the program waits with no key queued.
  void RecordWaits(bool on) { record_waits_ = on; }

  const std::vector<SoundEvent>& Sounds() const { return sounds_; }
  int BeepCount() const;
  const std::vector<int>& Delays() const { return delays_; }
  const std::vector<std::string>& WaitScreens() const { return wait_screens_; }
  uint64_t Clock() const { return clock_ms_; }

  void Present(const TextScreen& screen) override;
  void PumpKeys(Keyboard& kb, int timeout_ms) override;
  void Sound(int hz, int ms) override;
  void Delay(int ms) override;
  uint64_t NowMs() override { return clock_ms_; }
  Adapter DisplayAdapter() const override { return adapter_; }
  int StartupRows() const override { return startup_rows_; }
  uint8_t VideoMode() const override { return video_mode_; }
  int PendingInterrupt() override { return interrupt_; }

 private:
  std::deque<PcKey> script_;
  std::vector<SoundEvent> sounds_;
  std::vector<int> delays_;
  std::vector<std::string> wait_screens_;
  std::string last_screen_;
  bool record_waits_ = false;
  uint64_t clock_ms_ = 0;
  Adapter adapter_ = Adapter::kVga;
  int startup_rows_ = 25;
  uint8_t video_mode_ = 3;
  int interrupt_ = 0;
  uint64_t empty_polls_ = 0;
};

}  // namespace norva
