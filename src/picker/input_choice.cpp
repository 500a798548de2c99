#include "picker/input_choice.h"

#include <string>

#include "picker/directory_dialogs.h"
#include "picker/file_dialogs.h"
#include "shell/prompts.h"

namespace norva {

namespace {

constexpr const char* kChooseInput = "Press <Enter> to choose a Fasta file to input";
constexpr const char* kFastaMask = "*.FA";

bool OpenChosen(Machine& m, RunState& s, bool ask_directory) {
  s.InputName.Clear();
  m.WriteLn();
  m.WriteLn(kChooseInput);
  WaitForEnter(m, s);
  std::string dir;
  if (ask_directory) {
    ChooseDirectory(m, s, s.WorkDir.View(), true, s.OpDir);
    dir = s.OpDir.Str();
  }
  PickFile(m, s, dir + kFastaMask, s.InputName);
  if (s.InputName.empty()) {
    return false;
  }
  m.OpenRead(s.InFile, dir + s.InputName.Str());
  return true;
}

}  // namespace

bool OpenChosenFasta(Machine& m, RunState& s) {
  return OpenChosen(m, s, true);
}

bool OpenChosenFastaHere(Machine& m, RunState& s) {
  return OpenChosen(m, s, false);
}

}  // namespace norva
