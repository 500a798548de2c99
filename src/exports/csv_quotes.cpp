#include "exports/csv_quotes.h"

#include <immintrin.h>

#include <algorithm>

#include "platform/bytes16.h"
#include "shell/cpu_avx2.h"

namespace norva {

namespace {

bool IsQuoteWorthy(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

__attribute__((target("avx2"))) inline bool AnyQuoteWorthy32(const char* p) {
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));  // NOLINT
  const __m256i hit =
      _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(',')),
                                      _mm256_cmpeq_epi8(b, _mm256_set1_epi8('"'))),
                      _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8('\r')),
                                      _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\n'))));
  return _mm256_testz_si256(hit, hit) == 0;
}

}  // namespace

namespace csv_quotes {

bool Portable(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (; end - p >= 16; p += 16) {
    const Bytes16 b = LoadBytes16(p);
    if (AnySet((b == ',') | (b == '"') | (b == '\r') | (b == '\n'))) {
      return true;
    }
  }
  return std::any_of(p, end, IsQuoteWorthy);
}

__attribute__((target("avx2"))) bool Avx2(std::string_view text) {
  if (text.size() < 32) {
    return Portable(text);
  }
  const char* p = text.data();
  const char* last = p + text.size() - 32;
  // The four bytes are all below '-', and bases are letters: a text with no
  // byte below '-' is passed in one cheap look, the rest looked at again.
  __m256i low = _mm256_set1_epi8('-');
  for (const char* q = p; q < last; q += 32) {
    low = _mm256_min_epu8(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)));  // NOLINT
  }
  low = _mm256_min_epu8(low, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last)));  // NOLINT
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, _mm256_set1_epi8('-'))) == -1) {
    return false;
  }
  for (; p < last; p += 32) {
    if (AnyQuoteWorthy32(p)) {
      return true;
    }
  }
  // The last 32 bytes, some of them looked at already.
  return AnyQuoteWorthy32(last);
}

}  // namespace csv_quotes

bool NeedsQuotes(std::string_view text) {
  return HasAvx2() ? csv_quotes::Avx2(text) : csv_quotes::Portable(text);
}

}  // namespace norva
