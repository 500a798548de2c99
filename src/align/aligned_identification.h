#pragma once
// Identification by germline alignment, for the batch mode. --method align
// fills each header from the alignment call as the motif search would fill
// it; --method both keeps the motif search's header byte for byte and puts
// the alignment call in the AIRR row beside it.

#include <cstdint>
#include <functional>
#include <string_view>

#include "align/germline_set.h"
#include "identify/identify_batch.h"
#include "platform/text_file.h"
#include "shell/run_state.h"

namespace norva::align {

enum class Method { kMotif, kAlign, kBoth };

struct AlignedCounts {
  IdentifyCounters header;     // of the calls the headers hold
  IdentifyCounters alignment;  // of the alignment calls
  int32_t disagreements = 0;   // --method both: records where the two differ
};

// The name a record's AIRR row carries: its original name where the caller
// kept it (n counts from 1), else empty for the header's name field.
using RecordName = std::function<std::string_view(int64_t n)>;

// The record loop: the input primed, OriginName chosen, the tables loaded.
// `airr` may be null.
void IdentifyByAlignment(RunState& s, InputFile& in, OutputFile& out, OutputFile* airr,
                         Method method, const GermlineSet& set, AlignedCounts& counts,
                         const IdentifyProgress& progress = {}, const RecordName& name = {});

// Writes the title line of the AIRR file alone (an input with no record).
void WriteAlignedAirrTitle(OutputFile& airr, Method method, const GermlineSet& set,
                           const RunState& s);

}  // namespace norva::align
