#include "identify/motif_search.h"

#include <algorithm>
#include <cstring>

#include "shell/sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace norva {

namespace {

// Lower case: a byte ORed with 0x20 equals one of these only when it is that
// letter in either case.
constexpr char kLetters[4] = {'a', 'c', 'g', 't'};

}  // namespace

PackedMotif::PackedMotif(std::string_view motif) : Text(motif) {
  Packed = !motif.empty() && motif.size() <= static_cast<std::size_t>(kMaxLength);
  if (!Packed) {
    return;
  }
  Length = static_cast<uint8_t>(motif.size());
  for (std::size_t k = 0; k < motif.size(); ++k) {
    int code = BaseIndex(motif[k]);
    if (code < 0) {
      Packed = false;
      return;
    }
    Code[k] = static_cast<uint8_t>(code);
  }
}

void BasePlanes::Load(const RunState& s) {
  s_ = &s;
  len_ = s.SeqLen;
  fits_ = len_ <= kMaxBases;
  if (!fits_) {
    return;
  }
  // Words holding bits of the record, plus the zero words a search reads after it.
  const int need = std::min(kWords, (kLeftPad + len_ + 63) / 64 + 3);
  const int clear = std::max(need, used_words_);
  for (auto& plane : planes_) {
    std::memset(plane.data(), 0, static_cast<std::size_t>(clear) * sizeof(uint64_t));
  }
  used_words_ = need;
  // Bit kLeftPad + pos - 1 is position pos; kLeftPad is a whole word, so
  // position 1 is bit 0 of word 1.
  const uint8_t* base = s.SeqBuf.data() + 1;
  int32_t i = 0;
#if defined(__SSE2__)
  // The buffer holds zero filler and padding past the record, so whole 16-byte
  // blocks can be read; the filler matches no letter.
  for (; i < len_; i += 16) {
    const __m128i v = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i)),
                                   _mm_set1_epi8(0x20));
    const int word = 1 + (i >> 6);
    const int shift = i & 63;
    for (int c = 0; c < 4; ++c) {
      const auto m =
          static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(kLetters[c]))));
      planes_[static_cast<std::size_t>(c)][static_cast<std::size_t>(word)] |=
          static_cast<uint64_t>(m) << shift;
    }
  }
  // Whatever the bytes after the record hold, they are no bases.
  if (len_ > 0) {
    const int last = (len_ - 1) & 63;
    if (last != 63) {
      const uint64_t keep = (uint64_t{2} << last) - 1;
      for (auto& plane : planes_) {
        plane[static_cast<std::size_t>(1 + ((len_ - 1) >> 6))] &= keep;
      }
    }
  }
#else
  for (; i < len_; ++i) {
    const int code = BaseIndex(static_cast<char>(base[i]));
    if (code >= 0) {
      planes_[static_cast<std::size_t>(code)][static_cast<std::size_t>(1 + (i >> 6))] |=
          uint64_t{1} << (i & 63);
    }
  }
#endif
}

int32_t BasePlanes::Find(int32_t From, int32_t Till, const PackedMotif& motif,
                         uint8_t MaxMismatch) const {
  const int32_t L = motif.Length;
  if (!fits_ || !motif.Packed || MaxMismatch > 1 || L <= MaxMismatch) {
    return FindApprox(*s_, From, Till, motif.Text, MaxMismatch);
  }
  if (From > Till + 1) {
    return 0;
  }
  // A start below 1 - MaxMismatch, or after len - L + 1 + MaxMismatch, has
  // more positions outside the record than mismatches allowed.
  const int32_t lo = std::max(From, 1 - static_cast<int32_t>(MaxMismatch));
  const int32_t hi = std::min(Till + 1, len_ - L + 1 + MaxMismatch);
  for (int32_t start = lo; start <= hi; start += 64) {
    const int32_t span = hi - start;
    uint64_t valid = span >= 63 ? ~uint64_t{0} : (uint64_t{1} << (span + 1)) - 1;
    const int32_t q0 = kLeftPad + start - 1;
    uint64_t ok;
    if (MaxMismatch == 0) {
      ok = valid;
      for (int32_t k = 0; k < L && ok != 0; ++k) {
        ok &= Bits(motif.Code[static_cast<std::size_t>(k)], q0 + k);
      }
    } else {
      uint64_t one = 0;
      uint64_t two = 0;
      for (int32_t k = 0; k < L; ++k) {
        const uint64_t differ = ~Bits(motif.Code[static_cast<std::size_t>(k)], q0 + k);
        two |= one & differ;
        one |= differ;
        if ((valid & ~two) == 0) {
          break;
        }
      }
      ok = valid & ~two;
    }
    if (ok != 0) {
      return start + __builtin_ctzll(ok);
    }
  }
  return 0;
}

}  // namespace norva
