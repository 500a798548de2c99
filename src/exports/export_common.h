#pragma once
// Small pieces the four exports share: output names, decimal numbers, and
// the bits of dialog they all have.

#include <cstdint>
#include <string_view>

#include "platform/machine.h"
#include "platform/text_file.h"
#include "shell/run_state.h"

namespace norva::exports {

constexpr std::string_view kAnalyzing = "Analyzing the sequences.  Be Patient...";
constexpr std::string_view kAnalyzedLabel = "No. of sequences analyzed: ";

void WriteDecimal(OutputFile& out, int32_t value);

// The closing lines of the VJ table and the set file: the count from the
// input, the output's name, and a key to go back.
void ShowDataSummary(Machine& m, RunState& s, int32_t count);
std::string_view Decimal(int32_t value, char (&buf)[12]);

}  // namespace norva::exports
