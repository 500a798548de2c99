#include <cstdio>
#include <string>

#include "app/cli/databases.h"
#include "app/cli/repertoire_steps.h"
#include "app/cli/steps.h"
#include "app/cli/usage_error.h"
#include "identify/annotated_header.h"
#include "identify/identify_batch.h"
#include "shell/fasta.h"

namespace norva::cli {

namespace {

constexpr std::string_view kRankPrefix = "rank=";

std::string Count7(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%7d", static_cast<int>(n));
  return buf;
}

}  // namespace

void IdentifyStep(BatchRun& run, const IdentifyArgs& a) {
  RunState& s = run.State();
  s.MenuKey = '2';
  LoadDatabases(s, a.db.vdb, a.db.jdb, run.Report(), run.Quiet());

  BatchInput in;
  run.OpenInput(in, a.in, s.InFile);
  s.CurHeader.Clear();
  const bool has_header = PrimeFastaInput(s, s.InFile);
  const std::string_view current =
      has_header ? header::Origin(s.NextHeader.View()) : std::string_view();
  switch (a.origin) {
    case OriginChoice::kBlank:
      s.OriginName = "--------";
      break;
    case OriginChoice::kGiven:
      s.OriginName = a.origin_text;
      break;
    case OriginChoice::kKeep:
      // The dialog offers no third option for such a label.
      if (current.substr(0, kRankPrefix.size()) == kRankPrefix) {
        throw UsageError{"--keep-origin: the input's Origin \"" + std::string(current) +
                         "\" begins with \"rank=\" and cannot be kept; use --origin"};
      }
      s.OriginName = current;
      break;
  }
  s.OriginName.Resize(8);

  run.CreateOutput("identified", a.out, s.OutFile);
  IdentifyCounters c;
  auto bar = run.Progress("identify", in);
  OutputFile airr;
  repertoire::GeneNames names;
  if (!a.airr.empty()) {
    LoadGeneNames(names, a.genes, a.db.vdb);
    run.CreateOutput("airr", a.airr, airr);
  }
  if (!a.airr.empty()) {
    IdentifyRecordsWithAirr(
        s, s.InFile, s.OutFile, c, [&](int32_t n) { bar->Update(n); }, names, airr);
  } else if (has_header) {
    IdentifyRecords(s, s.InFile, s.OutFile, c, [&](int32_t n) { bar->Update(n); });
  }
  bar->Clear();
  s.InFile.Close();
  OutputFile* const outputs[] = {&s.OutFile, &airr};  // together or not at all
  CommitOutputs(outputs);

  run.ReportInput(in);
  const struct {
    const char* key;
    const char* label;
    int32_t count;
  } lines[] = {
      {"productive", "      Productive :", c.ProductiveCount},
      {"unproductive", "    Unproductive :", c.SeqCount - c.ProductiveCount},
      {"no_v", "      No V found :", c.NoVCount},
      {"no_j", "      No J found :", c.NoJCount},
      {"no_cys", " V Cys not found :", c.NoCysCount},
      {"no_fgxg", "J FGXG not found :", c.NoFgxgCount},
      {"out_of_frame", "    Out of Frame :", c.OutOfFrameCount},
      {"term_codon", "     Term. Codon :", c.TermCodonCount},
  };
  run.Report().SetCount("identify", "sequences", c.SeqCount);
  run.Say("Finished the analysis of " + std::to_string(c.SeqCount) + " sequences.");
  for (const auto& line : lines) {
    run.Report().SetCount("identify", line.key, line.count);
    run.Say(line.label + Count7(line.count));
  }
}

}  // namespace norva::cli
