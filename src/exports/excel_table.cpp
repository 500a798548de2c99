#include "exports/excel_table.h"

#include <algorithm>
#include <cstring>

#include "exports/export_batch.h"
#include "exports/export_common.h"
#include "identify/annotated_header.h"
#include "picker/input_choice.h"
#include "platform/bytes16.h"
#include "reference/run_settings.h"
#include "shell/fasta.h"
#include "shell/prompts.h"

namespace norva {

namespace {

namespace h = header;

constexpr std::string_view kExcelTitle =
    "Seq No.,Exp Name,Seq. Name,Origin"
    ",Strain,Vfam,Vsub,J,Function,CDR3 Protein,CDR3 DNA,CDR3 Base Nos.,Sequence";
constexpr std::string_view kVPrefix = "TR";
constexpr std::string_view kNotFound = " ?? ";
constexpr std::string_view kUnknownSub = "Unk";
constexpr int32_t kProgressStep = 1000;

bool IsQuoteWorthy(char c) {
  return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// A field needs quotes only when it holds a comma, a quote or a line end;
// every other field is written exactly as it stands. The sequence is the long
// field, so it is looked at 16 bytes at a time.
bool NeedsQuotes(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (; end - p >= 16; p += 16) {
    const Bytes16 b = LoadBytes16(p);
    if (AnySet((b == ',') | (b == '"') | (b == '\r') | (b == '\n'))) {
      return true;
    }
  }
  return std::any_of(p, end, IsQuoteWorthy);
}

void WriteQuotedPart(OutputFile& out, std::string_view text) {
  for (std::size_t quote; (quote = text.find('"')) != std::string_view::npos;) {
    out.Write(text.substr(0, quote + 1));
    out.Write('"');
    text.remove_prefix(quote + 1);
  }
  out.Write(text);
}

// `prefix` (never one needing quotes) then `text`, as one field.
void WriteField(OutputFile& out, std::string_view text, std::string_view prefix = {}) {
  if (!NeedsQuotes(text)) {
    out.Write(prefix);
    out.Write(text);
    return;
  }
  out.Write('"');
  out.Write(prefix);
  WriteQuotedPart(out, text);
  out.Write('"');
}

// A field cut from text that was found to need no quotes needs none either:
// only the header and the sequence as a whole are scanned.
void WriteKnownField(OutputFile& out, bool plain, std::string_view text,
                     std::string_view prefix = {}) {
  if (plain) {
    out.Write(prefix);
    out.Write(text);
  } else {
    WriteField(out, text, prefix);
  }
}

std::string_view FunctionName(char code) {
  switch (code) {
    case h::kProductive:
      return "1-Prod";
    case h::kStopCodon:
      return "2-Term";
    case h::kOutOfFrame:
      return "3-OOF";
    case h::kUnidentified:
      return "4-Unk";
    default:
      return {};
  }
}

void WriteBaseNumber(OutputFile& out, int32_t pos) {
  if (pos == 0) {
    out.Write(kNotFound);
  } else {
    out.Write(h::FormatNumberField(pos).View());
  }
}

std::string_view Bases(const RunState& s, int32_t from, int32_t till) {
  from = std::max(from, 1);
  till = std::min(till, s.SeqLen);
  if (from > till) {
    return {};
  }
  return {reinterpret_cast<const char*>(s.SeqBuf.data()) + from,
          static_cast<std::size_t>(till - from + 1)};
}

}  // namespace

std::string_view VsubText(std::string_view sub) {
  if (sub == "    ") {
    return kUnknownSub;
  }
  // At most two trailing spaces go: "S1  " gives S1, "S   " gives "S ".
  if (sub.size() >= 4 && sub[3] == ' ') {
    sub = sub.substr(0, 3);
  }
  if (sub.size() >= 3 && sub[2] == ' ') {
    sub = sub.substr(0, 2);
  }
  return sub;
}

void WriteExcelRow(const RunState& s, int32_t RowNumber, std::string_view Strain, OutputFile& out) {
  exports::WriteDecimal(out, RowNumber);
  WriteExcelRowFields(s, Strain, out);
}

void WriteExcelRowFields(const RunState& s, std::string_view Strain, OutputFile& out) {
  const std::string_view H = s.CurHeader.View();
  const std::string_view sequence = Bases(s, 1, s.SeqLen);
  const bool plain_header = !NeedsQuotes(H);
  const bool plain_sequence = !NeedsQuotes(sequence);
  out.Write(',');
  WriteKnownField(out, plain_header, h::Field(H, h::kExperimentPos, h::kExperimentWidth));
  out.Write(',');
  WriteKnownField(out, plain_header, h::Field(H, h::kSequenceNamePos, h::kSequenceNameWidth));
  out.Write(',');
  WriteKnownField(out, plain_header, h::Origin(H));
  out.Write(',');
  WriteField(out, Strain);
  out.Write(',');
  if (h::HasNoV(H)) {
    out.Write(h::kNoV);
    out.Write(',');
  } else {
    WriteKnownField(out, plain_header, h::VFamily(H), kVPrefix);
    out.Write(',');
    WriteKnownField(out, plain_header, VsubText(h::VSubfamily(H)));
  }
  out.Write(',');
  if (h::HasNoJ(H)) {
    out.Write(h::kNoJ);
  } else {
    WriteKnownField(out, plain_header, h::JGene(H), kVPrefix);
  }
  out.Write(',');
  const char code = h::FunctionCode(H);
  out.Write(FunctionName(code));
  out.Write(',');
  const bool in_frame = code == h::kProductive || code == h::kStopCodon;
  if (in_frame) {
    WriteKnownField(out, plain_header, h::ResultText(H));
  }
  out.Write(',');
  const int32_t start = h::Cdr3Start(H);
  const int32_t end = h::Cdr3End(H);
  if ((in_frame || code == h::kOutOfFrame) && start <= end) {
    // Only the span's bases that the record has.
    WriteKnownField(out, plain_sequence, Bases(s, start, end));
  }
  out.Write(',');
  WriteBaseNumber(out, start);
  out.Write('-');
  WriteBaseNumber(out, end);
  out.Write(',');
  WriteKnownField(out, plain_sequence, sequence);
  out.WriteLn();
}

void WriteExcelTitle(OutputFile& out) {
  out.WriteLn(kExcelTitle);
}

int32_t ExportExcelTableBatch(RunState& s, InputFile& in, OutputFile& out, std::string_view Strain,
                              const ExportProgress& progress) {
  WriteExcelTitle(out);
  int32_t RowNumber = 0;
  PrimeFastaInput(s, in);
  while (ReadFastaRecord(s, in)) {
    ++RowNumber;
    WriteExcelRow(s, RowNumber, Strain, out);
    if (RowNumber % kProgressStep == 0 && progress) {
      progress(RowNumber);
    }
  }
  return RowNumber;
}

namespace {

constexpr std::string_view kExcelIntro[] = {
    "This routine inputs a FASTA file after V, J and CD3 analysis ",
    "and outputs an Excel file with all of the analysis data and sequences.",
};
constexpr std::string_view kPressEnterQuoted = "Press \"Enter\" to continue.";
constexpr std::string_view kAnalyzedFromFile = " sequences have been analyzed from file ";
constexpr std::string_view kResultsIn = "Your results are in : ";
constexpr int kProgressWidth = 7;

}  // namespace

void ExportExcelTable(Machine& m, RunState& s) {
  m.ClrScr();
  for (std::string_view line : kExcelIntro) {
    m.WriteLn(line);
  }
  m.WriteLn();
  m.WriteLn(kPressEnterQuoted);  // no key is awaited here; the next prompt follows
  if (!OpenChosenFasta(m, s)) {
    return;
  }
  m.WriteLn();
  AskMouseStrain(m, s);
  m.WriteLn();

  s.OutputName = TableNameFor(s.InputName);
  m.Create(s.OutFile, s.OpDir.Str() + s.OutputName.Str());
  m.WriteLn();
  m.WriteLn(exports::kAnalyzing);
  m.Write(exports::kAnalyzedLabel);
  ProgressSpot spot(m, kProgressWidth);
  const int32_t RowNumber = ExportExcelTableBatch(s, s.InFile, s.OutFile, s.MouseStrain,
                                                  [&](int32_t n) { spot.Show(n); });
  s.InFile.Close();
  s.OutFile.Close();

  char buf[12];
  m.WriteLn();
  m.WriteLn();
  m.Write(exports::Decimal(RowNumber, buf));
  m.Write(kAnalyzedFromFile);
  m.WriteLn(s.InputName);
  m.Write(kResultsIn);
  m.WriteLn(s.OutputName);
  m.WriteLn();
  WaitEnterOrEsc(m, s.LastKey);
  m.ClrScr();
}

}  // namespace norva
