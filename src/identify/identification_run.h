#pragma once

#include <cstdint>
#include <functional>

#include "identify/gene_location.h"
#include "platform/machine.h"
#include "shell/run_state.h"

namespace norva {

struct IdentifyCounters {
  int32_t SeqCount = 0;
  int32_t ProductiveCount = 0;
  int32_t NoVCount = 0;
  int32_t NoJCount = 0;
  int32_t NoCysCount = 0;
  int32_t NoFgxgCount = 0;
  int32_t OutOfFrameCount = 0;
  int32_t TermCodonCount = 0;
};

// Identifies the record in the record state, counts it and puts the results
// into CurHeader.
void IdentifyRecord(RunState& s, GeneSearch& g, RecordResults& r, IdentifyCounters& c);

// The record loop, with no screen: the input must be primed (NextHeader holds
// its first header line), OriginName chosen and the tables loaded. Every
// record is written to `out`; `progress` (if set) gets the count at every
// 1000th record.
void IdentifyRecords(RunState& s, InputFile& in, OutputFile& out, IdentifyCounters& c,
                     const std::function<void(int32_t)>& progress = {},
                     GeneSearch::Kind kind = GeneSearch::Kind::kPlanes);

// Menu key 2: V, J and CDR3 of every record, written into its header.
void RunIdentification(Machine& m, RunState& s);

}  // namespace norva
