#include "shell/exact_bases.h"

#include <immintrin.h>

#include "platform/bytes16.h"
#include "shell/cpu_avx2.h"
#include "shell/sequence.h"

namespace norva {

namespace {

// Four bytes of the term are tested at every start before the whole term is:
// the first, the last and two between (repeated in a short term). For random
// bases one start in 256 gets past them.
constexpr std::size_t kTested = 4;

struct Tested {
  std::size_t pos[kTested];
  // A letter is compared with 0x20 set on both sides: only its two cases give
  // its small form so. Any other byte must be itself.
  uint8_t set[kTested];
  uint8_t small[kTested];
};

Tested TestedBytes(std::string_view term) {
  const std::size_t last = term.size() - 1;
  Tested t{{0, last, last / 3, 2 * last / 3}, {}, {}};
  for (std::size_t k = 0; k < kTested; ++k) {
    const auto c = static_cast<uint8_t>(term[t.pos[k]]);
    const uint8_t capital = FoldCase(c);
    t.set[k] = capital >= 'A' && capital <= 'Z' ? 0x20 : 0;
    t.small[k] = c | t.set[k];
  }
  return t;
}

bool WholeTermAt(const uint8_t* p, std::string_view term) {
  return SameBases(p, reinterpret_cast<const uint8_t*>(term.data()), term.size());
}

__attribute__((target("avx2"))) inline uint32_t Passing32(const uint8_t* at, const Tested& t,
                                                          const __m256i (&set)[kTested],
                                                          const __m256i (&small)[kTested]) {
  __m256i hit = _mm256_set1_epi8(-1);
  for (std::size_t k = 0; k < kTested; ++k) {
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + t.pos[k]));  // NOLINT
    hit = _mm256_and_si256(hit, _mm256_cmpeq_epi8(_mm256_or_si256(b, set[k]), small[k]));
  }
  return static_cast<uint32_t>(_mm256_movemask_epi8(hit));
}

}  // namespace

namespace exact_bases {

bool ContainsPortable(const uint8_t* bases, std::size_t n, std::string_view term) {
  const std::size_t L = term.size();
  if (L == 0) {
    return true;
  }
  if (n < L) {
    return false;
  }
  const std::size_t starts = n - L + 1;
  const Tested t = TestedBytes(term);
  Bytes16 set[kTested];
  Bytes16 small[kTested];
  for (std::size_t k = 0; k < kTested; ++k) {
    set[k] = Bytes16{} + t.set[k];
    small[k] = Bytes16{} + t.small[k];
  }
  std::size_t i = 0;
  for (; i + 16 <= starts; i += 16) {
    Bytes16 hit = (LoadBytes16(bases + i + t.pos[0]) | set[0]) == small[0];
    for (std::size_t k = 1; k < kTested; ++k) {
      hit &= (LoadBytes16(bases + i + t.pos[k]) | set[k]) == small[k];
    }
    if (!AnySet(hit)) {
      continue;
    }
    for (std::size_t j = 0; j < 16; ++j) {
      if (hit[j] != 0 && WholeTermAt(bases + i + j, term)) {
        return true;
      }
    }
  }
  for (; i < starts; ++i) {
    if (WholeTermAt(bases + i, term)) {
      return true;
    }
  }
  return false;
}

__attribute__((target("avx2"))) bool ContainsAvx2(const uint8_t* bases, std::size_t n,
                                                  std::string_view term) {
  const std::size_t L = term.size();
  if (L == 0 || n < L || n - L + 1 < 32) {
    return ContainsPortable(bases, n, term);
  }
  const std::size_t starts = n - L + 1;
  const Tested t = TestedBytes(term);
  __m256i set[kTested];
  __m256i small[kTested];
  for (std::size_t k = 0; k < kTested; ++k) {
    set[k] = _mm256_set1_epi8(static_cast<char>(t.set[k]));
    small[k] = _mm256_set1_epi8(static_cast<char>(t.small[k]));
  }
  const auto any_whole = [&](std::size_t from, uint32_t passing) {
    for (; passing != 0; passing &= passing - 1) {
      if (WholeTermAt(bases + from + static_cast<std::size_t>(__builtin_ctz(passing)), term)) {
        return true;
      }
    }
    return false;
  };
  std::size_t i = 0;
  for (;;) {
    // Blocks no start passes go by in this loop alone, the vectors kept in
    // registers; the whole-term test is a call that clobbers them.
    uint32_t passing = 0;
    for (; i + 32 <= starts; i += 32) {
      passing = Passing32(bases + i, t, set, small);
      if (passing != 0) {
        break;
      }
    }
    if (passing == 0) {
      break;
    }
    if (any_whole(i, passing)) {
      return true;
    }
    i += 32;
  }
  if (i == starts) {
    return false;
  }
  // The last starts, fewer than 32: the block that ends with them, less the
  // starts already tested.
  const std::size_t from = starts - 32;
  return any_whole(from, Passing32(bases + from, t, set, small) & (~0U << (i - from)));
}

}  // namespace exact_bases

bool ContainsBases(const uint8_t* bases, std::size_t n, std::string_view term) {
  return HasAvx2() ? exact_bases::ContainsAvx2(bases, n, term)
                   : exact_bases::ContainsPortable(bases, n, term);
}

}  // namespace norva
