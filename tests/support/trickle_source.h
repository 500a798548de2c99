#pragma once
// A byte source for reader tests.

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>

#include "platform/byte_source.h"

namespace norva::test {

// Hands out its bytes a few at a time, so every line end meets a refill;
// with `fail_with`, the read after the last byte fails with that error.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(std::string bytes, std::size_t step, long fail_with = 0)
      : bytes_(std::move(bytes)), step_(step), fail_with_(fail_with) {}
  long Read(char* dst, std::size_t n) override {
    if (pos_ == bytes_.size() && fail_with_ != 0) {
      return -fail_with_;
    }
    std::size_t take = std::min({n, step_, bytes_.size() - pos_});
    bytes_.copy(dst, take, pos_);
    pos_ += take;
    return static_cast<long>(take);
  }

 private:
  std::string bytes_;
  std::size_t step_;
  long fail_with_;
  std::size_t pos_ = 0;
};

}  // namespace norva::test
