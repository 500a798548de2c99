#pragma once
// Whether a term occurs exactly, case aside, anywhere in a record: the test
// the clean-up's contaminant and the subset's DNA term make on every record.
// Only the answer is wanted, not where, so any hit will do.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/run_state.h"

namespace norva {

// Whether `term` lies wholly within bases[0..n), each byte equal to the
// term's as SameBases compares them; an empty term always does.
bool ContainsBases(const uint8_t* bases, std::size_t n, std::string_view term);

// The same on the current record's bases 1..SeqLen.
inline bool RecordContains(const RunState& s, std::string_view term) {
  return ContainsBases(s.SeqBuf.data() + 1, static_cast<std::size_t>(s.SeqLen), term);
}

// The two scans ContainsBases chooses between, for the tests that hold one
// against the other: 16 starts at a time in portable vectors, and 32 at a time
// with AVX2 (only where HasAvx2()).
namespace exact_bases {
bool ContainsPortable(const uint8_t* bases, std::size_t n, std::string_view term);
bool ContainsAvx2(const uint8_t* bases, std::size_t n, std::string_view term);
}  // namespace exact_bases

}  // namespace norva
