#include "shell/sequence.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace norva {

namespace {

// A, C, G and T to their partners; every other byte stays as it is.
constexpr std::array<uint8_t, 256> kComplement = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
  }
  t['A'] = 'T';
  t['T'] = 'A';
  t['C'] = 'G';
  t['G'] = 'C';
  return t;
}();

}  // namespace

void ReverseComplement(RunState& s) {
  // One pass from both ends through a table: no branch per base.
  uint8_t* lo = s.SeqBuf.data() + 1;
  uint8_t* hi = s.SeqBuf.data() + s.SeqLen;
  for (; lo < hi; ++lo, --hi) {
    const uint8_t a = kComplement[*lo];
    *lo = kComplement[*hi];
    *hi = a;
  }
  if (lo == hi) {
    *lo = kComplement[*lo];
  }
}

int32_t FindApproxIn(const uint8_t* seq, int32_t len, int32_t From, int32_t Till,
                     std::string_view Motif, uint8_t MaxMismatch) {
  const int32_t L = static_cast<int32_t>(Motif.size());
  const auto* motif = reinterpret_cast<const uint8_t*>(Motif.data());
  const int32_t last = Till + 1;
  if (From > last) {
    return 0;
  }
  if (L <= MaxMismatch) {
    return From;
  }
  // Starts whose motif lies wholly inside 1..len need no bounds tests.
  const int32_t inner_lo = std::max(From, 1);
  const int32_t inner_hi = std::min(last, len - L + 1);
  auto edge_start = [&](int32_t start) {
    int mism = 0;
    for (int32_t k = 0; k < L; ++k) {
      int32_t pos = start + k;
      if (pos < 1 || pos > len || seq[pos] != motif[k]) {
        if (++mism > MaxMismatch) {
          return false;
        }
      }
    }
    return true;
  };
  int32_t s = From;
  for (; s <= last && s < inner_lo; ++s) {
    if (edge_start(s)) {
      return s;
    }
  }
  if (MaxMismatch == 0) {
    // The leftmost exact hit whose motif lies wholly in the window.
    if (s <= inner_hi) {
      const void* p = ::memmem(seq + s, static_cast<std::size_t>(inner_hi - s + L), motif,
                               static_cast<std::size_t>(L));
      if (p != nullptr) {
        return static_cast<int32_t>(static_cast<const uint8_t*>(p) - seq);
      }
      s = inner_hi + 1;
    }
  } else {
    for (; s <= inner_hi; ++s) {
      const uint8_t* p = seq + s;
      int mism = 0;
      int32_t k = 0;
      for (; k < L; ++k) {
        mism += p[k] != motif[k];
        if (mism > MaxMismatch) {
          break;
        }
      }
      if (k == L) {
        return s;
      }
    }
  }
  for (; s <= last; ++s) {
    if (edge_start(s)) {
      return s;
    }
  }
  return 0;
}

int32_t FindApprox(const RunState& s, int32_t From, int32_t Till, std::string_view Motif,
                   uint8_t MaxMismatch) {
  return FindApproxIn(s.SeqBuf.data(), s.SeqLen, From, Till, Motif, MaxMismatch);
}

}  // namespace norva
