#pragma once
// Tab-separated rows for the tools of the field: LF line ends, and a tab or a
// line end inside a value (a header holds whatever the raw name held) turned
// into a space, so a row always has its columns.

#include <cstdint>
#include <string_view>

#include "platform/text_file.h"

namespace norva::repertoire {

void WriteTsvValue(OutputFile& out, std::string_view value);
void WriteTsvNumber(OutputFile& out, int64_t value);
inline void WriteTab(OutputFile& out) {
  out.Write('\t');
}
inline void EndTsvRow(OutputFile& out) {
  out.Write('\n');
}

}  // namespace norva::repertoire
