#pragma once
// The two primitives on the current record: the other strand in place, and the
// leftmost approximate motif hit in a window.

#include <cstdint>
#include <string_view>

#include "shell/run_state.h"

namespace norva {

// Bases are compared without regard to case: a letter stands for its capital.
constexpr uint8_t FoldCase(uint8_t c) {
  return static_cast<uint8_t>(c - (static_cast<uint8_t>(c - 'a') < 26 ? 'a' - 'A' : 0));
}
// Whether the n bytes at a and at b are the same bases, case aside.
bool SameBases(const uint8_t* a, const uint8_t* b, std::size_t n);

// The other strand in place; each base keeps its case (a -> t), and bytes that
// are no A, C, G or T only move.
void ReverseComplement(RunState& s);

// The first start in From..Till+1 at which Motif differs from the record in at
// most MaxMismatch bytes, case aside; 0 when none. Positions outside 1..SeqLen
// differ from every motif byte. A hit may start at 0 or below (it then reads
// as such).
int32_t FindApprox(const RunState& s, int32_t From, int32_t Till, std::string_view Motif,
                   uint8_t MaxMismatch);

// The same search on a plain byte range: seq[1..len] are the bases.
int32_t FindApproxIn(const uint8_t* seq, int32_t len, int32_t From, int32_t Till,
                     std::string_view Motif, uint8_t MaxMismatch);

}  // namespace norva
