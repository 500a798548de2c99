#pragma once
// The one rule by which a line of a database file, or a gene number of an
// annotated header, reads as an integer.

#include <cstdint>
#include <string_view>

namespace norva {

// Spaces, an optional sign, decimal digits and nothing after them. Anything
// else, or a value that does not fit 16 bits, is 0.
int16_t ReadIntegerLine(std::string_view line);

}  // namespace norva
