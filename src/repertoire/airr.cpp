#include "repertoire/airr.h"

#include "repertoire/tsv.h"

namespace norva::repertoire {

namespace {

constexpr std::string_view kColumns[] = {"sequence_id",
                                         "sequence",
                                         "rev_comp",
                                         "productive",
                                         "v_call",
                                         "d_call",
                                         "j_call",
                                         "sequence_alignment",
                                         "germline_alignment",
                                         "junction",
                                         "junction_aa",
                                         "v_cigar",
                                         "d_cigar",
                                         "j_cigar",
                                         "locus",
                                         "vj_in_frame",
                                         "stop_codon",
                                         "cdr3",
                                         "cdr3_aa",
                                         "v_sequence_start",
                                         "j_sequence_start",
                                         "norva_function",
                                         "norva_result"};

constexpr std::string_view kTrue = "T";
constexpr std::string_view kFalse = "F";
constexpr int32_t kJEndMotifSpan = 8;  // the J-end motif's first base is Cdr3End - 8

std::string_view Flag(bool known, bool value) {
  if (!known) {
    return {};
  }
  return value ? kTrue : kFalse;
}

}  // namespace

void WriteAirrTitle(OutputFile& out) {
  bool first = true;
  for (std::string_view c : kColumns) {
    if (!first) {
      WriteTab(out);
    }
    first = false;
    out.Write(c);
  }
  EndTsvRow(out);
}

void WriteAirrRow(OutputFile& out, std::string_view sequence_id, const Rearrangement& r) {
  const AnnotatedFields& f = r.Fields;
  const bool in_frame = f.Function == 'P' || f.Function == 'T';
  WriteTsvValue(out, sequence_id);
  WriteTab(out);
  WriteTsvValue(out, r.Bases);
  WriteTab(out);
  // The clean-up already turned every read to the strand that is searched.
  out.Write(kFalse);
  WriteTab(out);
  out.Write(r.Productive() ? kTrue : kFalse);
  WriteTab(out);
  WriteTsvValue(out, r.VCall);
  WriteTab(out);  // d_call: an alpha chain has no D
  WriteTab(out);
  WriteTsvValue(out, r.JCall);
  WriteTab(out);  // sequence_alignment
  WriteTab(out);  // germline_alignment
  WriteTab(out);
  WriteTsvValue(out, r.Junction);
  WriteTab(out);
  WriteTsvValue(out, r.JunctionAa);
  WriteTab(out);  // v_cigar
  WriteTab(out);  // d_cigar
  WriteTab(out);  // j_cigar
  WriteTab(out);
  out.Write("TRA");
  WriteTab(out);
  out.Write(Flag(r.HasJunction, in_frame));
  WriteTab(out);
  // Only an in-frame junction is translated, so only it can tell a stop.
  out.Write(Flag(r.HasJunction && in_frame, f.Function == 'T'));
  WriteTab(out);
  WriteTsvValue(out, r.Cdr3());
  WriteTab(out);
  WriteTsvValue(out, r.Cdr3Aa());
  WriteTab(out);
  if (!r.VCall.empty()) {
    WriteTsvNumber(out, 1);
  }
  WriteTab(out);
  if (!r.JCall.empty() && f.Cdr3End > kJEndMotifSpan) {
    WriteTsvNumber(out, f.Cdr3End - kJEndMotifSpan);
  }
  WriteTab(out);
  out.Write(f.Function);
  WriteTab(out);
  WriteTsvValue(out, f.ResultText);
  EndTsvRow(out);
}

}  // namespace norva::repertoire
