#include "shell/fasta.h"

#include <algorithm>
#include <string>

#include "platform/io_error.h"

namespace norva {

namespace {

[[noreturn]] void RaiseRecordTooLong(const RunState& s, const InputFile& F) {
  // The header is file content: shown through the CP437 table like a name.
  const std::string detail = "record \"" + Cp437ForTerminal(s.CurHeader.View()) +
                             "\" holds more than " + std::to_string(s.SeqBuf.MaxLength()) +
                             " bases";
  RaiseIoError(kErrHeapOverflow, F.Name(), F.HostPath(), detail);
}

}  // namespace

bool SkipToHeader(InputFile& F, Text255& header) {
  std::string_view bases;
  for (;;) {
    switch (ReadFastaLine(F, bases, header)) {
      case FastaLine::Header:
        return true;
      case FastaLine::End:
        return false;
      case FastaLine::Bases:
        break;
    }
  }
}

bool PrimeFastaInput(RunState& s, InputFile& F) {
  Text255 header;
  const bool found = SkipToHeader(F, header);
  s.NextHeader = header.View().substr(0, kHeaderMax);
  return found;
}

bool ReadFastaRecord(RunState& s, InputFile& F) {
  if (s.NextHeader.empty()) {
    return false;
  }
  s.CurHeader = s.NextHeader;
  s.NextHeader.Clear();
  s.SeqBuf.Reset(s.SeqLen);
  s.SeqLen = 0;
  int32_t next = 1;
  // ReadFastaLine's rule, with the header going straight into NextHeader.
  while (!F.Eof()) {
    const std::string_view bases = F.ReadLine();
    if (IsHeaderLine(bases)) {
      s.NextHeader = bases.substr(0, kHeaderMax);
      break;
    }
    if (!s.SeqBuf.Fits(next, bases.size())) {
      RaiseRecordTooLong(s, F);
    }
    next = s.SeqBuf.Append(next, bases);
    // Kept in step, so the next record clears what this one stored even when
    // the report above ends the program midway.
    s.SeqLen = next - 1;
  }
  return true;
}

void WriteFastaRecord(const RunState& s, int32_t From, int32_t Till, OutputFile& F) {
  F.WriteLn(s.CurHeader.View());
  if (From >= 1 && Till < s.SeqBuf.Capacity()) {
    if (From <= Till) {
      F.WriteLines(std::string_view(reinterpret_cast<const char*>(s.SeqBuf.data()) + From,
                                    static_cast<std::size_t>(Till - From + 1)),
                   60);
    }
    return;
  }
  // Positions outside the buffer read as the 0 filler.
  for (int32_t pos = From; pos <= Till; pos += 60) {
    int32_t end = std::min(Till, pos + 59);
    if (pos >= 1 && end < s.SeqBuf.Capacity()) {
      F.WriteLn(std::string_view(reinterpret_cast<const char*>(s.SeqBuf.data()) + pos,
                                 static_cast<std::size_t>(end - pos + 1)));
      continue;
    }
    for (int32_t p = pos; p <= end; ++p) {
      F.Write(static_cast<char>(s.SeqBuf[p]));
    }
    F.WriteLn();
  }
}

}  // namespace norva
