#include "exports/plain_table.h"

#include "exports/export_batch.h"
#include "exports/export_common.h"
#include "identify/annotated_header.h"
#include "picker/directory_dialogs.h"
#include "picker/file_dialogs.h"
#include "shell/prompts.h"
#include "shell/sequence.h"

namespace norva {

namespace {

constexpr std::string_view kPlainTitle = "Seq No., Exp. No., Seq No., Sequence";
constexpr int kExpPos = 2;
constexpr int kExpWidth = 7;
constexpr int kSeqPos = 11;
constexpr int kSeqWidth = 5;

}  // namespace

int32_t ExportPlainTableBatch(RunState& s, InputFile& in, OutputFile& out) {
  Text255 Line;
  while (!in.Eof()) {
    std::string_view l = in.ReadLine(Text255::kCapacity);
    if (exports::IsHeader(l)) {
      Line = l;
      break;
    }
  }
  out.WriteLn(kPlainTitle);
  int32_t RowNumber = 0;
  while (!in.Eof()) {
    s.SeqBuf.Reset(s.SeqLen);
    s.SeqLen = 0;
    int32_t NextPos = 1;
    ++RowNumber;
    exports::WriteDecimal(out, RowNumber);
    out.Write(',');
    out.Write(header::Field(Line, kExpPos, kExpWidth));
    out.Write(',');
    out.Write(header::Field(Line, kSeqPos, kSeqWidth));
    out.Write(',');
    // The first line after the header is bases whatever it holds, as in the
    // record reader; sequence lines are kept whole.
    for (bool first = true;; first = false) {
      std::string_view l = in.ReadLine();
      if (!first && exports::IsHeader(l)) {
        Line = l;
        break;
      }
      NextPos = s.SeqBuf.Append(NextPos, l);
      if (in.Eof()) {
        break;
      }
    }
    s.SeqLen = NextPos - 1;
    ReverseComplement(s);
    out.WriteLn(std::string_view(reinterpret_cast<const char*>(s.SeqBuf.data()) + 1,
                                 static_cast<std::size_t>(s.SeqLen)));
  }
  return RowNumber;
}

void ExportPlainTable(Machine& m, RunState& s) {
  s.InputName.Clear();
  m.WriteLn();
  m.WriteLn(exports::kChooseInput);
  WaitForEnter(m, s);
  ChooseDirectory(m, s, s.WorkDir, true, s.OpDir);
  PickFile(m, s, s.OpDir.Str() + "*.FA", s.InputName);
  if (s.InputName.empty()) {
    return;
  }
  m.OpenRead(s.InFile, s.OpDir.Str() + s.InputName.Str());
  m.WriteLn();
  s.OutputName = TableNameFor(s.InputName);
  m.Create(s.OutFile, s.OpDir.Str() + s.OutputName.Str());
  ExportPlainTableBatch(s, s.InFile, s.OutFile);
  s.InFile.Close();
  s.OutFile.Close();
}

}  // namespace norva
