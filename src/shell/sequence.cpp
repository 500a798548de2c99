#include "shell/sequence.h"

#include <algorithm>
#include <cstring>

namespace norva {

void ReverseComplement(RunState& s) {
  uint8_t* b = s.SeqBuf.data();
  int32_t n = s.SeqLen;
  std::reverse(b + 1, b + 1 + n);
  for (int32_t i = 1; i <= n; ++i) {
    switch (b[i]) {
      case 'A':
        b[i] = 'T';
        break;
      case 'T':
        b[i] = 'A';
        break;
      case 'C':
        b[i] = 'G';
        break;
      case 'G':
        b[i] = 'C';
        break;
      default:
        break;
    }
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
    const uint8_t first = motif[0];
    for (; s <= inner_hi; ++s) {
      const uint8_t* p = static_cast<const uint8_t*>(
          std::memchr(seq + s, first, static_cast<std::size_t>(inner_hi - s + 1)));
      if (p == nullptr) {
        s = inner_hi + 1;
        break;
      }
      s = static_cast<int32_t>(p - seq);
      if (std::memcmp(p + 1, motif + 1, static_cast<std::size_t>(L - 1)) == 0) {
        return s;
      }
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
