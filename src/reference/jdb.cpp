/*
 * Loads the J gene table from a file the user picks, at most once for a given RunState. The picked
 * name goes to OpenRead, ReadJDatabase fills the table, and the counts it returns decide whether a
 * notice follows.
 */
#include "reference/jdb.h"

#include "picker/file_dialogs.h"
#include "platform/io_error.h"
#include "platform/keyboard.h"
#include "reference/db_files.h"
#include "reference/db_report.h"
#include "shell/prompts.h"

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
  WaitForEnter(m, s);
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
  // Set only once the read has returned, so an exception before this leaves the load open to
  // another try.
  s.JLoaded = true;
  ReportDbExcess(m, 'J', r, kMaxJEntries);
}

}  // namespace norva
