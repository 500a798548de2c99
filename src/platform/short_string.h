#pragma once
// A text of at most N bytes that cuts silently when a longer value is stored,
// the rule every fixed-length text of the program follows.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace norva {

template <std::size_t N>
class ShortString {
 public:
  static constexpr std::size_t kCapacity = N;

  ShortString() = default;
  ShortString(std::string_view s) { Assign(s); }  // NOLINT: implicit on purpose
  ShortString(const char* s) { Assign(s); }       // NOLINT
  template <std::size_t M>
  ShortString(const ShortString<M>& s) {  // NOLINT
    Assign(s.View());
  }

  ShortString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  ShortString& operator=(const char* s) {
    Assign(s);
    return *this;
  }
  template <std::size_t M>
  ShortString& operator=(const ShortString<M>& s) {
    Assign(s.View());
    return *this;
  }

  void Assign(std::string_view s) {
    len_ = std::min(N, s.size());
    if (len_ > 0) {
      std::memmove(buf_.data(), s.data(), len_);
    }
  }
  void Append(std::string_view s) {
    std::size_t n = std::min(N - len_, s.size());
    if (n > 0) {
      std::memmove(buf_.data() + len_, s.data(), n);
    }
    len_ += n;
  }
  void Append(char c) {
    if (len_ < N) {
      buf_[len_++] = c;
    }
  }
  void PopBack() {
    if (len_ > 0) {
      --len_;
    }
  }
  void Clear() { len_ = 0; }
  void Resize(std::size_t n, char fill = ' ') {
    n = std::min(n, N);
    for (std::size_t i = len_; i < n; ++i) {
      buf_[i] = fill;
    }
    len_ = n;
  }

  std::string_view View() const { return {buf_.data(), len_}; }
  operator std::string_view() const { return View(); }  // NOLINT
  std::string Str() const { return std::string(View()); }
  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return buf_.data(); }
  char* data() { return buf_.data(); }
  char& operator[](std::size_t i) { return buf_[i]; }
  char operator[](std::size_t i) const { return buf_[i]; }
  // Character at a 1-based position; 0 outside the text.
  char At(std::size_t pos) const { return (pos >= 1 && pos <= len_) ? buf_[pos - 1] : '\0'; }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.View() == b; }
  template <std::size_t M>
  friend bool operator==(const ShortString& a, const ShortString<M>& b) {
    return a.View() == b.View();
  }

 private:
  std::array<char, N> buf_{};
  std::size_t len_ = 0;
};

}  // namespace norva
