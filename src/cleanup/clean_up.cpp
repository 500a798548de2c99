#include "cleanup/clean_up.h"

#include <string>

#include "cleanup/clean_batch.h"
#include "picker/directory_dialogs.h"
#include "picker/file_dialogs.h"
#include "platform/keyboard.h"
#include "reference/run_settings.h"
#include "shell/console.h"
#include "shell/fasta.h"
#include "shell/prompts.h"

namespace norva {

namespace {

constexpr const char* kIntro[] = {
    "This routine will clean up your Fasta file for other routines",
    "Unix style End-of-line (LF only) will be changed to PC style (CR/LF)",
    "There's an option to remove contaminating sequences.",
    "Negative strand sequences will be switched to positive strand.",
    "Useless short and long sequences can be removed.",
};
constexpr const char* kContinueOrEsc =
    "Press <ENTER> to Continue or <ESC> to Return to the Main Menu";
constexpr const char* kLoadMain = "Press <Enter> to load the Main FASTA File";
constexpr const char* kContamIntro1 =
    "You can remove contaminating sequences based on the presence";
constexpr const char* kContamIntro2 = "of a particular sequence.";
constexpr const char* kContamPrompt = "Enter a sequence or press <Enter> to skip this option";
constexpr const char* kStrand1 = "VELTA requires positive strand sequences";
constexpr const char* kStrand2 = "Are your sequences positive strand: [Y] or [N]?";
constexpr const char* kWillConvert = "The sequences will be converted to the positive strand.";
constexpr const char* kAskShortest =
    "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:";
constexpr const char* kNoMinimum = "No limit on minimum sequence length.";
constexpr const char* kAskLongest =
    "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:";
constexpr const char* kNoMaximum = "No limit on the maximum sequence length.";
constexpr const char* kNameOutput =
    "Press <Enter> to name the output file containing the cleaned up sequences.";
constexpr const char* kProcessing = "Processing the sequences from";
constexpr const char* kBePatient = "This may take some time,  Be Patient!";
constexpr const char* kAnalyzed = "No. of sequences analyzed: ";
constexpr const char* kFinished = "Finished processing sequences from: ";
constexpr const char* kTotal = "Total No. of sequences analyzed = ";
constexpr const char* kCleanAreIn = " clean sequences are in ";
constexpr const char* kShortAreIn = " short sequences are in ShortSeq.FA.";
constexpr const char* kLongAreIn = " long sequences are in LongSeq.FA.";
// Written right after the count, with no space, as the program always has.
constexpr const char* kContamAreIn = "contaminating sequences are in ContmSeq.FA";
constexpr const char* kBackUp = "It's a good idea to back up these files at this time";
constexpr const char* kReturnToMenu = "Press <Enter> to return to Main Menu";
constexpr const char* kNameTaken = " is the name of a file this clean-up writes itself.";
constexpr const char* kChooseAnother = "Please choose another name.";

constexpr const char* kShortName = "ShortSeq.fa";
constexpr const char* kLongName = "LongSeq.fa";
constexpr const char* kContamName = "ContmSeq.fa";

constexpr int kShortestMax = 1000;
constexpr int kLongestLimit = 10000;
constexpr int kNoMaximumValue = 9999;

bool IsBases(std::string_view line) {
  return line.find_first_not_of("ACGT") == std::string_view::npos;
}

// One whole number from the keyboard, read as a number is read from a line:
// blank lines before it are skipped, anything after a blank that follows it
// is dropped. A line that holds no whole number is read again.
int ReadWholeNumber(Machine& m) {
  for (;;) {
    std::string line = m.ReadLine(255);
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos) {
      continue;
    }
    bool negative = false;
    if (line[i] == '+' || line[i] == '-') {
      negative = line[i] == '-';
      ++i;
    }
    const std::size_t first = i;
    long value = 0;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
      value = std::min(value * 10 + (line[i] - '0'), 1000000L);
      ++i;
    }
    if (i == first || (i < line.size() && line[i] != ' ' && line[i] != '\t')) {
      continue;
    }
    return static_cast<int>(negative ? -value : value);
  }
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) {
      return false;
    }
  }
  return true;
}

// The side file a clean name would overwrite, or nullptr.
const char* SideFileNamed(std::string_view name, bool with_contam) {
  for (const char* side : {kShortName, kLongName}) {
    if (SameName(name, side)) {
      return side;
    }
  }
  if (with_contam && SameName(name, kContamName)) {
    return kContamName;
  }
  return nullptr;
}

// Upper case A, C, G and T only; an empty line turns the filter off.
void AskContaminant(Machine& m, CleanOptions& o) {
  m.WriteLn();
  m.WriteLn(kContamIntro1);
  m.WriteLn(kContamIntro2);
  m.WriteLn();
  m.WriteLn(kContamPrompt);
  m.WriteLn();
  for (;;) {
    o.Contaminant = m.ReadLine(255);
    for (std::size_t i = 0; i < o.Contaminant.size(); ++i) {
      o.Contaminant[i] = UpCase(o.Contaminant[i]);
    }
    if (IsBases(o.Contaminant.View())) {
      break;
    }
  }
}

void AskStrand(Machine& m, CleanOptions& o) {
  m.WriteLn();
  m.WriteLn(kStrand1);
  m.WriteLn(kStrand2);
  m.WriteLn();
  for (;;) {
    char k = UpCase(static_cast<char>(m.ReadKey()));
    if (k == 'N') {
      o.ConvertStrand = true;
      m.WriteLn(kWillConvert);
      break;
    }
    if (k == 'Y') {
      o.ConvertStrand = false;
      break;
    }
  }
}

void AskLengths(Machine& m, CleanOptions& o) {
  m.WriteLn();
  m.WriteLn(kAskShortest);
  int n = 0;
  do {
    n = ReadWholeNumber(m);
  } while (n < 0 || n > kShortestMax);
  o.MinLen = static_cast<int16_t>(n);
  if (o.MinLen != 0) {
    m.WriteLn();
    m.WriteLn("Sequences shorter than " + std::to_string(o.MinLen) + " bases will be removed");
  } else {
    m.WriteLn(kNoMinimum);
  }

  m.WriteLn();
  m.WriteLn(kAskLongest);
  do {
    n = ReadWholeNumber(m);
  } while (n <= 0 || n >= kLongestLimit || n <= o.MinLen);
  o.MaxLen = static_cast<int16_t>(n);
  if (o.MaxLen == kNoMaximumValue) {
    m.WriteLn(kNoMaximum);
  } else {
    m.WriteLn();
    m.WriteLn("Sequences longer than " + std::to_string(o.MaxLen) + " bases will be removed");
  }
}

// False when no name was given. A side file's name is refused, as the side
// file would replace the clean file at the end of the run.
bool AskCleanName(Machine& m, RunState& s, bool with_contam, Text255& CleanName) {
  for (;;) {
    m.WriteLn();
    m.WriteLn(kNameOutput);
    WaitForEnter(m, s);
    PickOrEnterFile(m, s, s.OpDir.Str() + "*.FA", CleanName, "FA");
    if (CleanName.empty()) {
      return false;
    }
    if (SideFileNamed(CleanName.View(), with_contam) == nullptr) {
      return true;
    }
    m.WriteLn();
    m.WriteLn(CleanName.Str() + kNameTaken);
    m.WriteLn(kChooseAnother);
  }
}

void ShowSummary(Machine& m, RunState& s, const CleanCounts& c, const Text255& CleanName) {
  m.WriteLn();
  m.WriteLn();
  m.WriteLn(kFinished + s.InputName.Str());
  m.WriteLn();
  m.WriteLn(kTotal + std::to_string(c.TotalCount));
  m.WriteLn();
  m.WriteLn(std::to_string(c.CleanCount) + kCleanAreIn + CleanName.Str());
  if (c.ShortCount > 0) {
    m.WriteLn(std::to_string(c.ShortCount) + kShortAreIn);
  }
  if (c.LongCount > 0) {
    m.WriteLn(std::to_string(c.LongCount) + kLongAreIn);
  }
  if (c.ContamCount > 0) {
    m.WriteLn(std::to_string(c.ContamCount) + kContamAreIn);
  }
  m.WriteLn(kBackUp);
  m.WriteLn(kReturnToMenu);
  WaitForEnter(m, s);
  m.ClrScr();
}

}  // namespace

void CleanUpSequences(Machine& m, RunState& s) {
  m.ClrScr();
  for (const char* line : kIntro) {
    m.WriteLn(line);
  }
  m.WriteLn();
  if (!AskEnterOrEsc(m, s, kContinueOrEsc)) {
    return;
  }
  m.WriteLn();
  m.WriteLn(kLoadMain);
  WaitForEnter(m, s);

  ChooseDirectory(m, s, s.WorkDir.View(), true, s.OpDir);
  PickFile(m, s, s.OpDir.Str() + "*.FA", s.InputName);
  if (s.InputName.empty()) {
    return;
  }
  m.OpenRead(s.InFile, s.OpDir.Str() + s.InputName.Str());

  CleanOptions o;
  AskContaminant(m, o);
  AskStrand(m, o);
  AskLengths(m, o);

  const bool with_contam = !o.Contaminant.empty();
  Text255 CleanName;
  if (!AskCleanName(m, s, with_contam, CleanName)) {
    // Nothing to write to: leave with nothing created.
    s.InFile.Close();
    return;
  }
  s.OutputName = CleanName;
  const std::string dir = s.OpDir.Str();
  OutputFile& CleanFile = s.OutFile;
  m.Create(CleanFile, dir + CleanName.Str());
  OutputFile ShortFile;
  OutputFile LongFile;
  OutputFile ContamFile;
  m.Create(ShortFile, dir + kShortName);
  m.Create(LongFile, dir + kLongName);
  if (with_contam) {
    m.Create(ContamFile, dir + kContamName);
  }

  const bool has_header = PrimeFastaInput(s, s.InFile);

  const Text255 CurrentOrigin;  // a raw file has no label to keep
  AskOriginField(m, s, CurrentOrigin.View(), s.OriginName);

  m.WriteLn();
  m.Write(kProcessing);
  m.WriteLn(s.InputName.View());
  m.WriteLn();
  m.WriteLn(kBePatient);
  m.WriteLn();
  m.Write(kAnalyzed);
  ProgressSpot spot(m, 0);

  o.ChainChoice = s.ChainChoice;
  o.CleanTrim = s.CleanTrim;
  o.OriginName = s.OriginName;
  o.HeaderTemplate = s.HeaderTemplate;
  CleanOutputs out{&CleanFile, &ShortFile, &LongFile, with_contam ? &ContamFile : nullptr};
  CleanCounts c;
  if (has_header) {
    c = CleanRecords(s, o, s.InFile, out, [&](int32_t total) { spot.Show(total); });
  }

  s.InFile.Close();
  // All four or none: a full disk must not leave a new clean file beside the
  // previous run's side files.
  OutputFile* const outputs[] = {&CleanFile, &ShortFile, &LongFile, &ContamFile};
  CommitOutputs(outputs);

  ShowSummary(m, s, c, CleanName);
}

}  // namespace norva
