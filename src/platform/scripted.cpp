#include "platform/scripted.h"

namespace norva {

ScriptedBackend& ScriptedBackend::Type(std::string_view text) {
  for (char c : text) {
    Key(c == '\n' ? 13 : static_cast<uint8_t>(c));
  }
  return *this;
}

ScriptedBackend& ScriptedBackend::Key(uint8_t ch) {
  script_.push_back(PcKey::Char(ch));
  return *this;
}

ScriptedBackend& ScriptedBackend::Extended(uint8_t scan) {
  script_.push_back(PcKey::Extended(scan));
  return *this;
}

int ScriptedBackend::BeepCount() const {
  int n = 0;
  for (const SoundEvent& s : sounds_) {
    n += s.hz == 100 ? 1 : 0;
  }
  return n;
}

void ScriptedBackend::Present(const TextScreen& screen) {
  last_screen_ = screen.Text();
}

void ScriptedBackend::PumpKeys(Keyboard& kb, int timeout_ms) {
  if (!kb.Empty()) {
    return;
  }
  if (script_.empty()) {
    // A loop that polls an empty script for ever would hang the test.
    if (timeout_ms < 0 || ++empty_polls_ > 100000) {
      throw ScriptExhausted{last_screen_};
    }
    clock_ms_ += static_cast<uint64_t>(timeout_ms);
    return;
  }
  empty_polls_ = 0;
  if (record_waits_) {
    wait_screens_.push_back(last_screen_);
  }
  // One key at a time, as a typist would; a peek loop then sees it at once.
  kb.Push(script_.front());
  script_.pop_front();
}

void ScriptedBackend::Sound(int hz, int ms) {
  sounds_.push_back({hz, ms});
  clock_ms_ += static_cast<uint64_t>(ms);
}

void ScriptedBackend::Delay(int ms) {
  delays_.push_back(ms);
  clock_ms_ += static_cast<uint64_t>(ms);
}

}  // namespace norva
