#pragma once
// The two ends of the CDR3 (the cysteine motif near VRef, the FGXG motif near
// JRef), the frame test and the translation.

#include <cstdint>
#include <string_view>

#include "identify/gene_location.h"
#include "shell/run_state.h"

namespace norva {

constexpr int kMaxCdr3 = 255;

// Cysteine end: needs a located V.
void FindCysteineEnd(const RunState& s, const GeneSearch& g, RecordResults& r);
// J end: needs a located J.
void FindJEnd(const RunState& s, const GeneSearch& g, RecordResults& r);
// Both ends found: InFrame, and when in frame the translation in ResultText
// and HasStop.
void TestFrame(const RunState& s, RecordResults& r);

// The codons from First, First+3, ... while the start is not past Last; at
// least one. Positions outside the record read as the 0 filler. At most 255
// letters.
void TranslateRange(const RunState& s, int32_t First, int32_t Last, ShortString<255>& out);
char TranslateCodon(char b1, char b2, char b3);

}  // namespace norva
