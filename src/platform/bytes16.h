#pragma once
// Sixteen bytes at a time in the compiler's vector extension, for the scans
// over long lines and sequences. A comparison gives all-ones bytes where it
// holds.

#include <cstdint>
#include <cstring>

namespace norva {

using Bytes16 = uint8_t __attribute__((vector_size(16)));
using Words16 = uint64_t __attribute__((vector_size(16)));

// Unaligned: the 16 bytes at p.
inline Bytes16 LoadBytes16(const void* p) {
  Bytes16 b;
  std::memcpy(&b, p, sizeof b);
  return b;
}

// Whether any byte of a comparison's result is set.
template <class Vector>
bool AnySet(Vector v) {
  const auto w = reinterpret_cast<Words16>(v);
  return (w[0] | w[1]) != 0;
}

}  // namespace norva
