#include "exports/set_file.h"

#include "exports/export_common.h"
#include "exports/export_runs.h"
#include "identify/annotated_header.h"

namespace norva {

namespace {

constexpr std::string_view kSetType = "DNA";
constexpr std::string_view kSetEnd = "END";
constexpr int kSetNamePos = 11;
constexpr int kSetNameWidth = 5;
constexpr int kDescriptionPos = 17;
constexpr int kDescriptionWidth = 66;

bool IsHeader(std::string_view line) {
  return !line.empty() && line.front() == '>';
}

}  // namespace

int32_t RunSetFile(InputFile& in, OutputFile& out) {
  Text255 Line;
  while (!in.Eof()) {
    std::string_view l = in.ReadLine(Text255::kCapacity);
    if (IsHeader(l)) {
      Line = l;
      break;
    }
  }
  int32_t RecordCount = 0;
  while (!in.Eof() && RecordCount < kSetFileMaxRecords) {
    out.WriteLn(header::Field(Line, kSetNamePos, kSetNameWidth));
    out.WriteLn(kSetType);
    out.WriteLn(header::Field(Line, kDescriptionPos, kDescriptionWidth));
    // Sequence lines are copied whole, with their own line breaks.
    do {
      std::string_view l = in.ReadLine();
      if (IsHeader(l)) {
        Line = l;
        break;
      }
      out.WriteLn(l);
    } while (!in.Eof());
    out.WriteLn();
    ++RecordCount;
  }
  out.WriteLn(kSetEnd);
  return RecordCount;
}

void ExportSetFile(Machine& /*m*/, RunState& /*s*/) {}

}  // namespace norva
