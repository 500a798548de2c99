#pragma once
// Small pieces the four exports share: output names, decimal numbers, and
// the bits of dialog they all have.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_file.h"
#include "shell/run_state.h"

namespace norva::exports {

constexpr std::string_view kAnalyzing = "Analyzing the sequences.  Be Patient...";
constexpr std::string_view kAnalyzedLabel = "No. of sequences analyzed: ";

void WriteDecimal(OutputFile& out, int32_t value);

// Row numbers 1, 2, 3, ... in decimal, each one counted up from the last in
// its digits instead of divided out.
class RowCounter {
 public:
  std::string_view Next() {
    std::size_t i = kDigits - 1;
    for (; digits_[i] == '9'; --i) {
      digits_[i] = '0';
    }
    ++digits_[i];
    first_ = std::min(first_, i);
    return {digits_ + first_, kDigits - first_};
  }

 private:
  static constexpr std::size_t kDigits = 11;  // past every 32-bit count
  char digits_[kDigits] = {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '0'};
  std::size_t first_ = kDigits - 1;
};

// The closing lines of the VJ table and the set file: the count from the
// input, the output's name, and a key to go back.
void ShowDataSummary(Machine& m, RunState& s, int32_t count);
std::string_view Decimal(int32_t value, char (&buf)[12]);

}  // namespace norva::exports
