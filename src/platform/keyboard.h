#pragma once
// The BIOS keyboard buffer: each entry is a character code and a scan code.
// An extended key has character code 0; reading it yields 0, then the scan code.

#include <cstdint>
#include <deque>

namespace norva {

namespace keys {
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kUp = 72;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kDown = 80;
constexpr uint8_t kHome = 71;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kPgUp = 73;
constexpr uint8_t kPgDn = 81;
constexpr uint8_t kIns = 82;
constexpr uint8_t kDel = 83;
constexpr uint8_t kF1 = 59;
}  // namespace keys

struct PcKey {
  uint8_t ch = 0;    // 0 for an extended key
  uint8_t scan = 0;  // scan code of an extended key
  static PcKey Char(uint8_t c) { return {c, 0}; }
  static PcKey Extended(uint8_t scan) { return {0, scan}; }
};

class Keyboard {
 public:
  void Push(PcKey k) { queue_.push_back(k); }
  bool Empty() const { return queue_.empty() && !pending_scan_; }
  // Look at the next key without taking it; false when none is waiting.
  bool Peek(PcKey& k) const;
  // One byte as the DOS key read gives it; the caller must know a key is waiting.
  uint8_t ReadByte();
  void Clear() {
    queue_.clear();
    pending_scan_ = false;
  }

 private:
  std::deque<PcKey> queue_;
  bool pending_scan_ = false;  // the second half of an extended key not read yet
  uint8_t scan_ = 0;
};

}  // namespace norva
