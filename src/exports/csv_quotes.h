#pragma once
// Whether a field of the Excel table must be quoted: it holds a comma, a
// quote or a line end. The sequence is the long field, so it is looked at 32
// bytes at a time where the processor has AVX2.

#include <string_view>

namespace norva {

bool NeedsQuotes(std::string_view text);

// The two scans NeedsQuotes chooses between, for the tests that hold one
// against the other: 16 bytes at a time in portable vectors, and 32 with AVX2
// (only where HasAvx2()).
namespace csv_quotes {
bool Portable(std::string_view text);
bool Avx2(std::string_view text);
}  // namespace csv_quotes

}  // namespace norva
