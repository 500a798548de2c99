#include "shell/integer_line.h"

#include <algorithm>

namespace norva {

int16_t ReadIntegerLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') {
    ++i;
  }
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    ++i;
  }
  if (i == line.size()) {
    return 0;
  }
  // Kept below 2^16 as it grows, so any run of digits is safe to read.
  int32_t value = 0;
  for (; i < line.size(); ++i) {
    char c = line[i];
    if (c < '0' || c > '9') {
      return 0;
    }
    value = std::min(value * 10 + (c - '0'), 65536);
  }
  value = negative ? -value : value;
  if (value < INT16_MIN || value > INT16_MAX) {
    return 0;
  }
  return static_cast<int16_t>(value);
}

}  // namespace norva
