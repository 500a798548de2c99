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
std::string_view Decimal(int32_t value, char (&buf)[12]);

}  // namespace norva::exports
