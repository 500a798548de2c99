#include "shell/sequence.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/bytes16.h"
#include "shell/reverse_complement.h"

namespace norva {

namespace {

// FoldCase as a table, for the inner loops.
constexpr std::array<uint8_t, 256> kFold = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    t[static_cast<std::size_t>(i)] = FoldCase(static_cast<uint8_t>(i));
  }
  return t;
}();

constexpr int32_t kBlock = 16;
constexpr std::size_t kFilterChars = 8;

// The first start in lo..hi at which all L bytes of m match, case aside; 0 if
// none. seq[lo..hi + L - 1] must lie within the record: nothing after it is
// read. Sixteen starts at a time are tested against the motif's first
// characters, and only the starts that pass are compared whole.
int32_t FindExact(const uint8_t* seq, int32_t lo, int32_t hi, const uint8_t* m, std::size_t L) {
  const std::size_t filter = std::min(L, kFilterChars);
  // A letter is compared with 0x20 set on both sides: only its two cases give
  // its small form so. Any other byte must be itself.
  Bytes16 want[kFilterChars];
  Bytes16 fold[kFilterChars];
  for (std::size_t k = 0; k < filter; ++k) {
    const uint8_t capital = FoldCase(m[k]);
    const uint8_t set = capital >= 'A' && capital <= 'Z' ? 0x20 : 0;
    const uint8_t small = m[k] | set;
    fold[k] = Bytes16{} + set;
    want[k] = Bytes16{} + small;
  }
  int32_t i = lo;
  for (; i + kBlock - 1 <= hi; i += kBlock) {
    Bytes16 hit = (LoadBytes16(seq + i) | fold[0]) == want[0];
    for (std::size_t k = 1; k < filter; ++k) {
      hit &= (LoadBytes16(seq + i + k) | fold[k]) == want[k];
    }
    if (!AnySet(hit)) {
      continue;
    }
    for (int32_t j = 0; j < kBlock; ++j) {
      if (hit[j] != 0 && SameBases(seq + i + j + filter, m + filter, L - filter)) {
        return i + j;
      }
    }
  }
  for (; i <= hi; ++i) {
    if (SameBases(seq + i, m, L)) {
      return i;
    }
  }
  return 0;
}

}  // namespace

bool SameBases(const uint8_t* a, const uint8_t* b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) {
    if (kFold[a[k]] != kFold[b[k]]) {
      return false;
    }
  }
  return true;
}

void ReverseComplement(RunState& s) {
  ReverseComplementBases(s.SeqBuf.data() + 1, static_cast<std::size_t>(s.SeqLen));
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
      if (pos < 1 || pos > len || kFold[seq[pos]] != kFold[motif[k]]) {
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
      const int32_t hit = FindExact(seq, s, inner_hi, motif, static_cast<std::size_t>(L));
      if (hit != 0) {
        return hit;
      }
      s = inner_hi + 1;
    }
  } else {
    for (; s <= inner_hi; ++s) {
      const uint8_t* p = seq + s;
      int mism = 0;
      int32_t k = 0;
      for (; k < L; ++k) {
        mism += kFold[p[k]] != kFold[motif[k]];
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
