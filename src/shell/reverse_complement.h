#pragma once
// The other strand of a run of bases, in place: reversed, and A, C, G and T
// (either case) turned into their partners; every other byte only moves.

#include <cstddef>
#include <cstdint>

namespace norva {

void ReverseComplementBases(uint8_t* bases, std::size_t n);

// The two forms ReverseComplementBases chooses between, for the tests that
// hold one against the other: 16 bytes from each end at a time in portable
// vectors, and 32 at a time with AVX2 (only where HasAvx2()).
namespace reverse_complement {
void Portable(uint8_t* bases, std::size_t n);
void Avx2(uint8_t* bases, std::size_t n);
}  // namespace reverse_complement

}  // namespace norva
