#include "cleanup/clean_batch.h"

#include <algorithm>

#include "identify/annotated_header.h"
#include "shell/exact_bases.h"
#include "shell/fasta.h"
#include "shell/sequence.h"

namespace norva {

namespace {

// Where the clean header's name characters sit in the raw header: columns
// 2-6, 9-12 and 15-18. Columns 7-8, 13-14 and 19 on are dropped.
struct RawPiece {
  int pos;
  int width;
};
constexpr RawPiece kRawPieces[] = {{2, 5}, {9, 4}, {15, 4}};
constexpr int kRawNameEnd = 18;
constexpr int32_t kProgressStep = 1000;

}  // namespace

void BuildCleanHeader(std::string_view raw, std::string_view origin,
                      std::string_view header_template, Text80& out) {
  // A short raw header is padded first, so every field lands in its column.
  char padded[kRawNameEnd];
  std::fill(std::begin(padded), std::end(padded), ' ');
  std::copy_n(raw.data(), std::min<std::size_t>(raw.size(), kRawNameEnd), padded);
  ShortString<header::kNameCharsWidth> name;
  for (const RawPiece& p : kRawPieces) {
    name.Append(std::string_view(padded + p.pos - 1, static_cast<std::size_t>(p.width)));
  }
  header::WriteCleanHeader(out, name.View(), origin, header_template);
}

void CleanRecord(RunState& s, const CleanOptions& o, const CleanOutputs& out, CleanCounts& c,
                 Text80& clean) {
  const bool filter = !o.Contaminant.empty() && out.Contam != nullptr;
  const int32_t trim = o.ChainChoice == '1' ? o.CleanTrim : 0;
  // The first test that matches decides; lengths are those of the record as read.
  if (s.SeqLen < o.MinLen) {
    WriteFastaRecord(s, 1, s.SeqLen, *out.Short);
    ++c.ShortCount;
  } else if (s.SeqLen > o.MaxLen) {
    WriteFastaRecord(s, 1, s.SeqLen, *out.Long);
    ++c.LongCount;
  } else if (filter && RecordContains(s, o.Contaminant.View())) {
    WriteFastaRecord(s, 1, s.SeqLen, *out.Contam);
    ++c.ContamCount;
  } else {
    if (o.ConvertStrand) {
      ReverseComplement(s);
    }
    if (out.Names != nullptr) {
      std::string_view raw = s.CurHeader.View();
      raw.remove_prefix(raw.empty() ? 0 : 1);
      out.Names->WriteLn(raw.substr(0, raw.find_first_of(" \t")));
    }
    BuildCleanHeader(s.CurHeader.View(), o.OriginName.View(), o.HeaderTemplate.View(), clean);
    s.CurHeader = clean;
    WriteFastaRecord(s, 1, s.SeqLen - trim, *out.Clean);
    ++c.CleanCount;
  }
  c.TotalCount = c.CleanCount + c.ShortCount + c.LongCount + c.ContamCount;
}

CleanCounts CleanRecords(RunState& s, const CleanOptions& o, InputFile& in, const CleanOutputs& out,
                         const CleanProgress& progress) {
  CleanCounts c;
  Text80 clean;
  while (ReadFastaRecord(s, in)) {
    CleanRecord(s, o, out, c, clean);
    if (c.TotalCount % kProgressStep == 0 && progress) {
      progress(c.TotalCount);
    }
  }
  return c;
}

CleanCounts CleanUpSequencesBatch(RunState& s, const CleanOptions& o, InputFile& in,
                                  const CleanOutputs& out, const CleanProgress& progress) {
  PrimeFastaInput(s, in);
  return CleanRecords(s, o, in, out, progress);
}

}  // namespace norva
