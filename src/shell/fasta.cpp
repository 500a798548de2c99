#include "shell/fasta.h"

#include <algorithm>

namespace norva {

bool PrimeFastaInput(RunState& s, InputFile& F) {
  while (!F.Eof()) {
    std::string_view line = F.ReadLine(kLineMax);
    if (!line.empty() && line[0] == '>') {
      s.NextHeader = line.substr(0, kHeaderMax);
      return true;
    }
  }
  return false;
}

void ReadFastaRecord(RunState& s, InputFile& F) {
  s.CurHeader = s.NextHeader;
  s.SeqBuf.Reset(s.SeqLen);
  int32_t next = 1;
  // Copied at once: a later end-of-file test may refill the read buffer.
  Text80 last;
  if (!F.Eof()) {
    if (s.MenuKey == '1') {
      std::string_view seq = F.ReadLine();
      next = s.SeqBuf.Append(next, seq);
      // The line after the sequence line is the next header, whatever it holds.
      if (!F.Eof()) {
        last = F.ReadLine(kLineMax).substr(0, kHeaderMax);
      }
    } else {
      for (bool first = true;; first = false) {
        std::string_view line = F.ReadLine();
        // The first line is always bases, even when it begins with ">".
        if (!first && !line.empty() && line[0] == '>') {
          last = line.substr(0, kHeaderMax);
          break;
        }
        next = s.SeqBuf.Append(next, line);
        if (F.Eof()) {
          break;
        }
      }
    }
  }
  if (!F.Eof()) {
    s.NextHeader = last;
  }
  s.SeqLen = next - 1;
}

void WriteFastaRecord(const RunState& s, int32_t From, int32_t Till, OutputFile& F) {
  F.WriteLn(s.CurHeader.View());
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
