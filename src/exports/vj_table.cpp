/*
 * Counts the header lines of an annotated file by their V and J numbers and writes the counts as a
 * comma-separated matrix, one row per V entry and one column per J entry. The screen routine opens
 * the input, loads both gene tables and settles the output name before it calls the batch
 * function. That order matters, because the batch function takes the matrix size and its labels
 * from the tables in the run state.
 */
#include "exports/vj_table.h"

#include <algorithm>

#include "exports/export_batch.h"
#include "exports/export_common.h"
#include "identify/annotated_header.h"
#include "picker/directory_dialogs.h"
#include "picker/file_dialogs.h"
#include "picker/input_choice.h"
#include "reference/db_loaders.h"
#include "shell/fasta.h"
#include "shell/prompts.h"

namespace norva {

namespace {

constexpr std::string_view kCorner = "V/J";
constexpr int32_t kProgressStep = 1000;
constexpr int kLabelPos = 3;
constexpr int kLabelWidth = 4;

using VJMatrix = std::array<std::array<int32_t, kMaxJEntries>, kMaxVEntries>;

}  // namespace

int32_t BuildVJTableBatch(const RunState& s, InputFile& in, OutputFile& out,
                          const ExportProgress& progress) {
  // Starts at zero and has room for the largest tables, so counting does not depend on how many
  // entries are loaded.
  VJMatrix VJCounts{};
  int32_t CountedRecords = 0;
  Text255 Line;
  // Only the headers matter; a header on the file's last line is a record too.
  while (SkipToHeader(in, Line)) {
    if (header::FunctionCode(Line) != header::kUnidentified) {
      const int32_t v = header::VNumber(Line);
      const int32_t j = header::JNumber(Line);
      // A number with no cell (an unidentified record reads 0) is not counted.
      if (v >= 1 && v <= kMaxVEntries && j >= 1 && j <= kMaxJEntries) {
        // Header numbers start at 1 and cells at 0: V number 3 with J number 2 raises the cell at
        // [2][1].
        ++VJCounts[static_cast<std::size_t>(v - 1)][static_cast<std::size_t>(j - 1)];
        ++CountedRecords;
        // Tested only just after the count has risen, so skipped headers cannot report the same
        // multiple twice.
        if (CountedRecords % kProgressStep == 0 && progress) {
          progress(CountedRecords);
        }
      }
    }
  }

  // Clamping keeps the loops below inside the matrix. A record numbered past the loaded entries is
  // still in the returned count, though no row or column shows it.
  const int vcount = std::clamp<int>(s.VCount, 0, kMaxVEntries);
  const int jcount = std::clamp<int>(s.JCount, 0, kMaxJEntries);
  out.Write(kCorner);
  // The comma goes before each label, so with no J entries the title line is the corner text
  // alone.
  for (int i = 0; i < jcount; ++i) {
    out.Write(',');
    out.Write(header::Field(s.JTable[static_cast<std::size_t>(i)].JName, kLabelPos, kLabelWidth));
  }
  out.WriteLn();
  for (int v = 0; v < vcount; ++v) {
    out.Write(header::Field(s.VTable[static_cast<std::size_t>(v)].VName, kLabelPos, kLabelWidth));
    for (int j = 0; j < jcount; ++j) {
      out.Write(',');
      exports::WriteDecimal(out,
                            VJCounts[static_cast<std::size_t>(v)][static_cast<std::size_t>(j)]);
    }
    out.WriteLn();
  }
  return CountedRecords;
}

namespace {

constexpr std::string_view kVJIntro[] = {
    "This routine will create an Excel compatible table ",
    "showing the frequency of VJ combinations.",
    "You must run the \"Identify V,J,CDR3\" Option first.",
    "All sequences with analyzed CDR3s are counted so,",
    "if you want only productive, etc., parse them out first.",
    "Sequences with undetermined CDR3s are skipped.",
};
constexpr std::string_view kPressEnterQuoted = "Press \"Enter\" to continue.";
constexpr std::string_view kTableMask = "*.TXT";
constexpr std::string_view kTableExt = "TXT";
constexpr int kProgressWidth = 8;

}  // namespace

void BuildVJTable(Machine& m, RunState& s) {
  m.ClrScr();
  for (std::string_view line : kVJIntro) {
    m.WriteLn(line);
  }
  m.WriteLn();
  m.WriteLn(kPressEnterQuoted);
  WaitForEnterOrEscKey(m, s);  // Esc goes on as well
  m.WriteLn();
  if (!OpenChosenFasta(m, s)) {
    return;
  }
  m.WriteLn();
  m.WriteLn();
  // Both tables must be loaded before the batch call, which reads their counts and names.
  LoadVDatabase(m, s);
  m.WriteLn();
  LoadJDatabase(m, s);
  m.WriteLn();

  // Comes before the file picker, whose mask is built from s.OpDir.
  ChooseDirectory(m, s, s.WorkDir, true, s.OpDir);
  PickNewFile(m, s, s.OpDir.Str() + std::string(kTableMask), s.OutputName, kTableExt);
  if (s.OutputName.empty()) {
    // No name, no file: nothing is created.
    s.InFile.Close();
    return;
  }
  m.Create(s.OutFile, s.OpDir.Str() + s.OutputName.Str());
  m.WriteLn();
  m.WriteLn(exports::kAnalyzing);
  m.Write(exports::kAnalyzedLabel);
  ProgressSpot spot(m, kProgressWidth);
  const int32_t CountedRecords =
      BuildVJTableBatch(s, s.InFile, s.OutFile, [&](int32_t n) { spot.Show(n); });
  // Put in place before the summary says so: a failed write must not follow the
  // message, and an end at the prompt must not lose the file.
  s.InFile.Close();
  s.OutFile.Close();

  m.WriteLn();
  m.WriteLn();
  exports::ShowDataSummary(m, s, CountedRecords);
}

}  // namespace norva
