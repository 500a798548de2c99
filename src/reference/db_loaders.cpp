#include "reference/db_loaders.h"

#include "picker/file_dialogs.h"
#include "platform/io_error.h"
#include "reference/db_files.h"
#include "reference/db_report.h"
#include "shell/prompts.h"

namespace norva {

namespace {

struct GeneDb {
  char Gene;
  bool BlankLineFirst;  // the V prompt has one, the J prompt none
  const char* PressForList;
  const char* NonePresent;
  const char* Mask;
  int Capacity;
  DbReadResult (*Read)(InputFile& F, RunState& s);
  bool RunState::*Loaded;
};

constexpr GeneDb kVDb{'V',
                      true,
                      "Press <Enter> for a list of V databases to choose from",
                      "No V databases present",
                      "*.VDB",
                      kMaxVEntries,
                      ReadVDatabase,
                      &RunState::VLoaded};
constexpr GeneDb kJDb{'J',
                      false,
                      "Press <Enter> for a list of J databases to choose from",
                      "No J databases present",
                      "*.JDB",
                      kMaxJEntries,
                      ReadJDatabase,
                      &RunState::JLoaded};

// Without a file to choose the program ends here.
DbReadResult PickAndRead(Machine& m, RunState& s, const GeneDb& db) {
  if (db.BlankLineFirst) {
    m.WriteLn();
  }
  m.WriteLn(db.PressForList);
  WaitForEnter(m, s);
  Text255 name;
  PickFile(m, s, db.Mask, name);
  if (name.empty()) {
    m.WriteLn();
    m.WriteLn(db.NonePresent);
    EndProgram(0, db.NonePresent);
  }
  InputFile f;
  m.OpenRead(f, name.View());
  const DbReadResult r = db.Read(f, s);
  f.Close();
  return r;
}

// Once per run: a later call returns at once.
void LoadOnce(Machine& m, RunState& s, const GeneDb& db) {
  if (s.*db.Loaded) {
    return;
  }
  const DbReadResult r = PickAndRead(m, s, db);
  s.*db.Loaded = true;
  ReportDbExcess(m, db.Gene, r, db.Capacity);
}

}  // namespace

void LoadVDatabase(Machine& m, RunState& s) {
  LoadOnce(m, s, kVDb);
}

void LoadJDatabase(Machine& m, RunState& s) {
  LoadOnce(m, s, kJDb);
}

}  // namespace norva
