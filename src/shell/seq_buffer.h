#pragma once
// The bases of the current record at positions 1..n. The buffer grows for long
// records; every position after the record reads as the 0 filler, and a few
// bytes of zero padding after the last one let searches read ahead without a
// bounds test.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace norva {

class SeqBuffer {
 public:
  static constexpr int32_t kInitial = 1000;
  static constexpr int32_t kPadding = 64;

  SeqBuffer() : bytes_(static_cast<std::size_t>(kInitial + 1 + kPadding), 0) {}

  // Zeroes positions 1..used (the previous record's bases).
  void Reset(int32_t used) {
    if (used > 0) {
      std::memset(bytes_.data() + 1, 0, static_cast<std::size_t>(used));
    }
  }
  // A record never holds more bases than this, so positions stay in 32 bits.
  static constexpr int32_t kMaxLength = 1 << 30;
  int32_t MaxLength() const { return max_length_; }
  // Tests lower the limit to reach it without gigabytes of input.
  void SetMaxLength(int32_t n) { max_length_ = std::clamp(n, 0, kMaxLength); }
  // Whether `n` bases stored from position `pos` on stay within the limit.
  bool Fits(int32_t pos, std::size_t n) const {
    return pos >= 1 && pos - 1 <= max_length_ &&
           n <= static_cast<std::size_t>(max_length_ - (pos - 1));
  }

  // Stores `bytes` from position `pos` on, growing the buffer as needed, and
  // returns the position after them. Bases past the limit are not stored.
  int32_t Append(int32_t pos, std::string_view bytes) {
    std::size_t room = pos > max_length_ ? 0 : static_cast<std::size_t>(max_length_ - pos + 1);
    int32_t n = static_cast<int32_t>(std::min(bytes.size(), room));
    if (n <= 0) {
      return pos;
    }
    Reserve(pos + n - 1);
    std::memcpy(bytes_.data() + pos, bytes.data(), static_cast<std::size_t>(n));
    return pos + n;
  }
  void Put(int32_t pos, const char* src, int32_t n) {
    if (n > 0) {
      Append(pos, std::string_view(src, static_cast<std::size_t>(n)));
    }
  }
  void Set(int32_t pos, uint8_t c) {
    Reserve(pos);
    bytes_[static_cast<std::size_t>(pos)] = c;
  }
  // The byte at a position within the capacity; 0 for positions outside it.
  uint8_t operator[](int32_t pos) const {
    return (pos >= 1 && pos < Capacity()) ? bytes_[static_cast<std::size_t>(pos)] : 0;
  }
  // Position 1 is data()[1]; data()[0] and the padding after the capacity are 0.
  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* data() { return bytes_.data(); }
  int32_t Capacity() const { return static_cast<int32_t>(bytes_.size()) - kPadding; }
  void Reserve(int32_t last_pos) {
    if (last_pos >= Capacity()) {
      std::size_t want = bytes_.size();
      while (static_cast<int32_t>(want) - kPadding <= last_pos) {
        want *= 2;
      }
      std::vector<uint8_t> grown(want, 0);
      std::memcpy(grown.data(), bytes_.data(), bytes_.size());
      bytes_.swap(grown);
    }
  }

 private:
  std::vector<uint8_t> bytes_;
  int32_t max_length_ = kMaxLength;
};

}  // namespace norva
