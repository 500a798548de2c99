/*
 * Runs the identification routine as a dialogue with the user, from the introduction to the
 * closing summary. It loads the V and J tables, has the input and output files chosen, and asks
 * for the origin. IdentifyRecords then does the work, and its counters feed the summary. The
 * files, names and tables are shared through RunState, so the order of the steps matters.
 */
#include "identify/identification_run.h"

#include <cstdio>
#include <string>

#include "identify/annotated_header.h"
#include "identify/identify_batch.h"
#include "picker/directory_dialogs.h"
#include "picker/file_dialogs.h"
#include "picker/input_choice.h"
#include "platform/keyboard.h"
#include "reference/db_loaders.h"
#include "reference/run_settings.h"
#include "shell/console.h"
#include "shell/fasta.h"
#include "shell/prompts.h"

namespace norva {

namespace {

constexpr const char* kIntroLines[] = {
    "This routine will read in your Fasta (.fa) files",
    "and identify V family and J usage as well as in-frame CDR3.",
    "The results are stored in the header for each sequence.",
    "This version does not identify family members. COMING SOON.",
    "THE CLEAN UP AND MID OPTIONS MUST BE RUN FIRST BECAUSE THE SEQUENCES",
    "MUST BE + STRAND AND STRIPPED OF MID AND C SEQUENCES FIRST!",
};
constexpr const char* kEnterOrEsc = "Press <ENTER> to Continue or <ESC> to Return to the Main Menu";
constexpr const char* kNameOutput = "Press <Enter> to name the file for output";
constexpr const char* kWorking = "Identifying V, J and CDR3. This can take several minutes!";
constexpr const char* kBePatient = "Be Patient...";
constexpr const char* kAnalyzed = "No. of sequences analyzed : ";
constexpr const char* kFinished = "Finished the analysis of ";
constexpr const char* kSequences = " sequences.";
constexpr const char* kProcessedIn = "Your processed data are in file :";
constexpr const char* kPressEnter = "Press <ENTER> to continue";
constexpr const char* kFaMask = "*.FA";
constexpr const char* kFaExt = "FA";
constexpr int kProgressWidth = 7;

// The count right-aligned in 7 characters.
std::string Count7(int32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%7d", static_cast<int>(n));
  return buf;
}

void ShowSummary(Machine& m, RunState& s, const IdentifyCounters& c) {
  m.WriteLn();
  m.WriteLn();
  m.WriteLn(kFinished + std::to_string(c.SeqCount) + kSequences);
  m.WriteLn();
  const struct {
    const char* label;
    int32_t count;
  } lines[] = {
      {"      Productive :", c.ProductiveCount},
      {"    Unproductive :", c.SeqCount - c.ProductiveCount},
      {"      No V found :", c.NoVCount},
      {"      No J found :", c.NoJCount},
      {" V Cys not found :", c.NoCysCount},
      {"J FGXG not found :", c.NoFgxgCount},
      {"    Out of Frame :", c.OutOfFrameCount},
      {"     Term. Codon :", c.TermCodonCount},
  };
  for (const auto& line : lines) {
    m.WriteLn(line.label + Count7(line.count));
  }
  m.WriteLn();
  m.WriteLn(std::string(kProcessedIn) + s.OutputName.Str());
  m.WriteLn(kPressEnter);
  // Holds the summary on screen, which the next line wipes.
  WaitForEnter(m, s);
  m.ClrScr();
}

}  // namespace

// Leaving at either of the first two questions needs no clean-up, but once the input is open each
// way out has to close it.
void RunIdentification(Machine& m, RunState& s) {
  m.ClrScr();
  for (const char* line : kIntroLines) {
    m.WriteLn(line);
  }
  if (!AskEnterOrEsc(m, s, kEnterOrEsc)) {
    return;
  }
  LoadVDatabase(m, s);
  LoadJDatabase(m, s);

  if (!OpenChosenFasta(m, s)) {
    return;
  }

  m.WriteLn();
  m.WriteLn(kNameOutput);
  WaitForEnter(m, s);
  // An empty name is the sign that no output was chosen, so a name left from an earlier run must
  // not remain.
  s.OutputName.Clear();
  ChooseDirectory(m, s, s.WorkDir.View(), true, s.OpDir);
  // Directory and mask are joined as they are, so OpDir has to bring its own trailing separator;
  // the same holds where the output is created.
  PickOrEnterFile(m, s, s.OpDir.Str() + kFaMask, s.OutputName, kFaExt);
  if (s.OutputName.empty()) {
    // No name, no output: nothing has been written.
    s.InFile.Close();
    return;
  }
  // Written beside the target and put in place at the end, so the input may
  // be chosen as the output.
  m.Create(s.OutFile, s.OpDir.Str() + s.OutputName.Str());

  s.CurHeader.Clear();
  // Has to come before the origin question, which takes the Origin field from NextHeader.
  const bool has_header = PrimeFastaInput(s, s.InFile);
  AskOriginField(m, s, header::Origin(s.NextHeader.View()), s.OriginName);

  m.WriteLn();
  m.WriteLn(kWorking);
  m.WriteLn(kBePatient);
  m.WriteLn();
  m.WriteLn();
  m.Write(kAnalyzed);
  IdentifyCounters counters;
  ProgressSpot spot(m, kProgressWidth);
  // An input without a header line gives an empty output and no records.
  if (has_header) {
    IdentifyRecords(s, s.InFile, s.OutFile, counters, [&](int32_t count) { spot.Show(count); });
  }
  // The input is closed first because closing the output may put a new file in its place.
  s.InFile.Close();
  s.OutFile.Close();
  ShowSummary(m, s, counters);
}

}  // namespace norva
