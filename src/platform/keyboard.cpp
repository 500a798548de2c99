#include "platform/keyboard.h"

namespace norva {

bool Keyboard::Peek(PcKey& k) const {
  if (pending_scan_) {
    // The scan code half of a key already taken reads as a plain character.
    k = PcKey::Char(scan_);
    return true;
  }
  if (queue_.empty()) {
    return false;
  }
  k = queue_.front();
  return true;
}

uint8_t Keyboard::ReadByte() {
  if (pending_scan_) {
    pending_scan_ = false;
    return scan_;
  }
  if (queue_.empty()) {
    return 0;
  }
  PcKey k = queue_.front();
  queue_.pop_front();
  if (k.ch == 0) {
    pending_scan_ = true;
    scan_ = k.scan;
    return 0;
  }
  return k.ch;
}

}  // namespace norva
