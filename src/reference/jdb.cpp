#include "reference/jdb.h"

#include "picker/file_dialogs.h"
#include "platform/io_error.h"
#include "platform/keyboard.h"
#include "reference/db_files.h"
#include "reference/db_report.h"

namespace norva {

namespace {
constexpr const char* kPressForList = "Press <Enter> for a list of J databases to choose from";
constexpr const char* kNonePresent = "No J databases present";
constexpr const char* kMask = "*.JDB";
}  // namespace

void LoadJDatabase(Machine& m, RunState& s) {
  if (s.JLoaded) {
    return;
  }
  // Unlike the V prompt, no empty line comes first.
  m.WriteLn(kPressForList);
  do {
    s.LastKey = static_cast<char>(m.ReadKey());
  } while (s.LastKey != keys::kEnter);
  s.JTable.fill(JEntry{});
  Text255 name;
  PickFile(m, s, kMask, name);
  if (name.empty()) {
    m.WriteLn();
    m.WriteLn(kNonePresent);
    EndProgram(0);
  }
  InputFile f;
  m.OpenRead(f, name.View());
  DbReadResult r = ReadJDatabase(f, s);
  f.Close();
  s.JLoaded = true;
  ReportDbExcess(m, 'J', r, kMaxJEntries);
}

}  // namespace norva
