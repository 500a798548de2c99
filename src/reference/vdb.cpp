#include "reference/vdb.h"

#include "picker/file_dialogs.h"
#include "platform/io_error.h"
#include "platform/keyboard.h"
#include "reference/db_files.h"
#include "reference/db_report.h"
#include "shell/prompts.h"

namespace norva {

namespace {
constexpr const char* kPressForList = "Press <Enter> for a list of V databases to choose from";
constexpr const char* kNonePresent = "No V databases present";
constexpr const char* kMask = "*.VDB";
}  // namespace

void LoadVDatabase(Machine& m, RunState& s) {
  if (s.VLoaded) {
    return;
  }
  m.WriteLn();
  m.WriteLn(kPressForList);
  WaitForEnter(m, s);
  s.VTable.fill(VEntry{});
  Text255 name;
  PickFile(m, s, kMask, name);
  if (name.empty()) {
    m.WriteLn();
    m.WriteLn(kNonePresent);
    EndProgram(0);
  }
  InputFile f;
  m.OpenRead(f, name.View());
  DbReadResult r = ReadVDatabase(f, s);
  f.Close();
  s.VLoaded = true;
  ReportDbExcess(m, 'V', r, kMaxVEntries);
}

}  // namespace norva
