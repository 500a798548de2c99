#include "shell/reverse_complement.h"

#include <immintrin.h>

#include <array>
#include <cstring>

#include "platform/bytes16.h"
#include "shell/cpu_avx2.h"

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
  t['a'] = 't';
  t['t'] = 'a';
  t['c'] = 'g';
  t['g'] = 'c';
  return t;
}();

// The blocks from the two ends may overlap in the middle: each is loaded
// before either is stored, and each stores the bytes its own place gets.

// bases[lo..hi) turned, sixteen bases from each end at a time, fewer than 16
// left in the middle through the table.
void TurnPortable(uint8_t* bases, std::ptrdiff_t lo, std::ptrdiff_t hi) {
  constexpr std::ptrdiff_t kBlock = 16;
  // A and T differ by 0x15 and C and G by 0x04 in either case.
  const auto turn = [](Bytes16 b) {
    const Bytes16 f = b | 0x20;
    const Bytes16 at = (f == 'a') | (f == 't');
    const Bytes16 cg = (f == 'c') | (f == 'g');
    const Bytes16 c = b ^ ((at & 0x15) | (cg & 0x04));
    // Reversed as eight 16-bit lanes, then the two bytes of each: word
    // shuffles and shifts, which SSE2 has (it has no byte shuffle).
    using Lanes = uint16_t __attribute__((vector_size(16)));
    Lanes w = reinterpret_cast<Lanes>(c);
    w = __builtin_shufflevector(w, w, 7, 6, 5, 4, 3, 2, 1, 0);
    w = (w << 8) | (w >> 8);
    return reinterpret_cast<Bytes16>(w);
  };
  for (; hi - lo >= kBlock; lo += kBlock, hi -= kBlock) {
    const Bytes16 front = LoadBytes16(bases + lo);
    const Bytes16 back = LoadBytes16(bases + hi - kBlock);
    const Bytes16 new_front = turn(back);
    const Bytes16 new_back = turn(front);
    std::memcpy(bases + lo, &new_front, sizeof new_front);
    std::memcpy(bases + hi - kBlock, &new_back, sizeof new_back);
  }
  for (--hi; lo < hi; ++lo, --hi) {
    const uint8_t a = kComplement[bases[lo]];
    bases[lo] = kComplement[bases[hi]];
    bases[hi] = a;
  }
  if (lo == hi) {
    bases[lo] = kComplement[bases[lo]];
  }
}

__attribute__((target("avx2"))) inline __m256i Turn32(__m256i b) {
  const __m256i f = _mm256_or_si256(b, _mm256_set1_epi8(0x20));
  const __m256i at = _mm256_or_si256(_mm256_cmpeq_epi8(f, _mm256_set1_epi8('a')),
                                     _mm256_cmpeq_epi8(f, _mm256_set1_epi8('t')));
  const __m256i cg = _mm256_or_si256(_mm256_cmpeq_epi8(f, _mm256_set1_epi8('c')),
                                     _mm256_cmpeq_epi8(f, _mm256_set1_epi8('g')));
  const __m256i flip = _mm256_or_si256(_mm256_and_si256(at, _mm256_set1_epi8(0x15)),
                                       _mm256_and_si256(cg, _mm256_set1_epi8(0x04)));
  const __m256i c = _mm256_xor_si256(b, flip);
  // Each 16-byte half reversed, then the halves swapped.
  const __m256i in_half = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(c, in_half), 0x4E);
}

}  // namespace

namespace reverse_complement {

void Portable(uint8_t* bases, std::size_t n) {
  TurnPortable(bases, 0, static_cast<std::ptrdiff_t>(n));
}

__attribute__((target("avx2"))) void Avx2(uint8_t* bases, std::size_t n) {
  constexpr std::ptrdiff_t kWide = 32;
  std::ptrdiff_t lo = 0;
  auto hi = static_cast<std::ptrdiff_t>(n);
  for (; hi - lo >= kWide; lo += kWide, hi -= kWide) {
    auto* front = reinterpret_cast<__m256i*>(bases + lo);         // NOLINT
    auto* back = reinterpret_cast<__m256i*>(bases + hi - kWide);  // NOLINT
    const __m256i new_front = Turn32(_mm256_loadu_si256(back));
    const __m256i new_back = Turn32(_mm256_loadu_si256(front));
    _mm256_storeu_si256(front, new_front);
    _mm256_storeu_si256(back, new_back);
  }
  TurnPortable(bases, lo, hi);
}

}  // namespace reverse_complement

void ReverseComplementBases(uint8_t* bases, std::size_t n) {
  if (HasAvx2()) {
    reverse_complement::Avx2(bases, n);
  } else {
    reverse_complement::Portable(bases, n);
  }
}

}  // namespace norva
