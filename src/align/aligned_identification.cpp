#include "align/aligned_identification.h"

#include <memory>

#include "align/airr_row.h"
#include "align/germline_aligner.h"
#include "align/header_labels.h"
#include "identify/annotated_header.h"
#include "shell/fasta.h"

namespace norva::align {

namespace {

constexpr int32_t kProgressStep = 1000;

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') {
    s.remove_suffix(1);
  }
  return s;
}

// Fills the header from the alignment call and counts it as the motif
// search counts its own.
void WriteAlignedHeader(RunState& s, const ReadCall& call, const HeaderLabels& labels,
                        IdentifyCounters& c) {
  const std::string_view v = call.v.found() ? labels.VLabel(call.v.gene) : std::string_view();
  const std::string_view j = call.j.found() ? labels.JLabel(call.j.gene) : std::string_view();
  // A position the header's field cannot hold counts as that end not found.
  const int32_t start = call.junction_start + 1;
  const int32_t end = call.junction_end + 1;
  const bool cys = !v.empty() && call.junction_start >= 0 && header::FitsNumberField(start);
  const bool fw = !j.empty() && call.junction_end >= 0 && header::FitsNumberField(end);
  c.NoVCount += v.empty();
  c.NoJCount += j.empty();
  c.NoCysCount += !v.empty() && !cys;
  c.NoFgxgCount += !j.empty() && !fw;
  header::Identification id;
  id.Origin = s.OriginName.View();
  id.VLabel = v;
  id.JLabel = j;
  if (cys && fw && call.junction_found()) {
    if (!call.in_frame) {
      ++c.OutOfFrameCount;
      id.FunctionCode = header::kOutOfFrame;
      id.ResultText = header::kOutOfFrameText;
    } else if (call.stop_codon) {
      ++c.TermCodonCount;
      id.FunctionCode = header::kStopCodon;
      id.ResultText = call.junction_aa;
    } else {
      ++c.ProductiveCount;
      id.FunctionCode = header::kProductive;
      id.ResultText = call.junction_aa;
    }
  } else {
    id.FunctionCode = header::kUnidentified;
    id.ResultText =
        (!v.empty() && !j.empty()) ? header::kEndsNotFoundText : header::kNotIdentifiedText;
  }
  id.Cdr3Start = cys ? start : 0;
  id.Cdr3End = fw ? end : 0;
  header::WriteIdentification(s.CurHeader, s.HeaderTemplate.View(), id);
}

// The alignment call's own counts, whatever the header holds.
void CountCall(const ReadCall& call, IdentifyCounters& c) {
  ++c.SeqCount;
  c.NoVCount += !call.v.found();
  c.NoJCount += !call.j.found();
  c.NoCysCount += call.v.found() && call.junction_start < 0;
  c.NoFgxgCount += call.j.found() && call.junction_end < 0;
  c.ProductiveCount += call.function == 'P';
  c.OutOfFrameCount += call.function == 'O';
  c.TermCodonCount += call.function == 'T';
}

MotifCall MotifOf(std::string_view h) {
  MotifCall m;
  if (!header::HasNoV(h)) {
    m.v_label = TrimRight(header::Field(h, header::kVFieldPos, header::kVFieldWidth));
  }
  if (!header::HasNoJ(h)) {
    m.j_label = TrimRight(header::Field(h, header::kJFieldPos, header::kJFieldWidth));
  }
  m.function = header::FunctionCode(h);
  m.cdr3_start = header::Cdr3Start(h);
  m.cdr3_end = header::Cdr3End(h);
  return m;
}

}  // namespace

void WriteAlignedAirrTitle(OutputFile& airr, Method method, const GermlineSet& set,
                           const RunState& s) {
  const HeaderLabels labels(set, s.VTable.data(), s.VCount, s.JTable.data(), s.JCount);
  AirrWriter(set, labels, method == Method::kBoth).WriteTitle(airr);
}

void IdentifyByAlignment(RunState& s, InputFile& in, OutputFile& out, OutputFile* airr,
                         Method method, const GermlineSet& set, AlignedCounts& counts,
                         const IdentifyProgress& progress, const RecordName& name) {
  const SeedIndex index(set);
  GermlineAligner aligner(set, index);
  const HeaderLabels labels(set, s.VTable.data(), s.VCount, s.JTable.data(), s.JCount);
  AirrWriter writer(set, labels, method == Method::kBoth);
  auto search = std::make_unique<GeneSearch>(s);
  RecordResults motif;
  ReadCall call;
  if (airr != nullptr) {
    writer.WriteTitle(*airr);
  }
  int64_t n = 0;
  while (ReadFastaRecord(s, in)) {
    ++n;
    const std::string_view read(reinterpret_cast<const char*>(s.SeqBuf.data()) + 1,
                                static_cast<std::size_t>(s.SeqLen));
    aligner.Align(read, call);
    CountCall(call, counts.alignment);
    if (method == Method::kBoth) {
      IdentifyRecord(s, *search, motif, counts.header);
    } else {
      WriteAlignedHeader(s, call, labels, counts.header);
    }
    WriteFastaRecord(s, 1, s.SeqLen, out);
    ++counts.header.SeqCount;
    const MotifCall m = MotifOf(s.CurHeader.View());
    if (method == Method::kBoth && !writer.Disagreement(call, m).empty()) {
      ++counts.disagreements;
    }
    if (airr != nullptr) {
      std::string_view id = name ? name(n) : std::string_view();
      if (id.empty()) {
        id = TrimRight(
            header::Field(s.CurHeader.View(), header::kExperimentPos, header::kNameCharsWidth));
      }
      writer.WriteRow(*airr, id, read, call, method == Method::kBoth ? &m : nullptr);
    }
    if (counts.header.SeqCount % kProgressStep == 0 && progress) {
      progress(counts.header.SeqCount);
    }
  }
}

}  // namespace norva::align
