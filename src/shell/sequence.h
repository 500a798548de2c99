#pragma once
// The two primitives on the current record: the other strand in place, and the
// leftmost approximate motif hit in a window.

#include <cstdint>
#include <string_view>

#include "shell/run_state.h"

namespace norva {

void ReverseComplement(RunState& s);

// The first start in From..Till+1 at which Motif differs from the record in at
// most MaxMismatch bytes; 0 when none. Positions outside 1..SeqLen differ from
// every motif byte. A hit may start at 0 or below (it then reads as such).
int32_t FindApprox(const RunState& s, int32_t From, int32_t Till, std::string_view Motif,
                   uint8_t MaxMismatch);

// The same search on a plain byte range: seq[1..len] are the bases.
int32_t FindApproxIn(const uint8_t* seq, int32_t len, int32_t From, int32_t Till,
                     std::string_view Motif, uint8_t MaxMismatch);

}  // namespace norva
