#pragma once
// Small pieces the four exports share: output names, decimal numbers, and
// the bits of dialog they all have.

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_file.h"
#include "shell/run_state.h"

namespace norva::exports {

constexpr std::string_view kChooseInput = "Press <Enter> to choose a Fasta file to input";
constexpr std::string_view kAnalyzing = "Analyzing the sequences.  Be Patient...";
constexpr std::string_view kAnalyzedLabel = "No. of sequences analyzed: ";

void WriteDecimal(OutputFile& out, int32_t value);
std::string_view Decimal(int32_t value, char (&buf)[12]);

// Reads keys into LastKey until Enter or Esc comes.
void WaitForEnterOrEscKey(Machine& m, RunState& s);
// A FASTA header line: one whose first character is ">".
inline bool IsHeader(std::string_view line) {
  return !line.empty() && line.front() == '>';
}

// Where a progress figure goes: the cursor just after its label.
class ProgressSpot {
 public:
  ProgressSpot(Machine& m, int width) : m_(m), col_(m.WhereX()), row_(m.WhereY()), width_(width) {}
  // `count` right-aligned in the field's width at the remembered place.
  void Show(int32_t count);

 private:
  Machine& m_;
  int col_;
  int row_;
  int width_;
};

}  // namespace norva::exports
