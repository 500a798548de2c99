#pragma once
// The operations of the batch command line. Each opens its files, calls the
// same screen-free function its dialog calls, closes its files (putting the
// outputs in place) and records its counts, so the same answers give the same
// bytes through either front door.

#include <cstdint>
#include <string>

#include "align/aligned_identification.h"
#include "app/cli/batch_run.h"

namespace norva::cli {

// How the Origin label is chosen: the dialog's options 1, 2 and 3.
enum class OriginChoice { kBlank, kGiven, kKeep };

struct CleanArgs {
  std::string in;
  std::string out;
  std::string contaminant;  // checked and upper-cased
  bool negative_strand = false;
  int min = 0;
  int max = 9999;
  OriginChoice origin = OriginChoice::kBlank;
  std::string origin_text;
  std::string side_dir;  // empty: beside OUT
  std::string names;     // the original name of every clean record; empty for none
};

struct DatabaseArgs {
  std::string vdb;  // empty: the shipped database
  std::string jdb;
};

struct IdentifyArgs {
  std::string in;
  std::string out;
  DatabaseArgs db;
  OriginChoice origin = OriginChoice::kBlank;
  std::string origin_text;
  std::string airr;   // --airr FILE: an AIRR row per record too; empty for none
  std::string genes;  // --genes FILE: the labels' gene table
  // --method: the dialogs' motif search, the germline alignment, or both
  // (the header the motif's, the AIRR row the alignment's).
  align::Method method = align::Method::kMotif;
  std::string germline;  // --germline DIR; empty: $NORVA_GERMLINE, then the installed one
  std::string names;     // the records' original names, one a line; empty for none
};

struct SubsetArgs {
  std::string in;
  std::string out;
  std::string query;
};

struct TableArgs {
  std::string in;
  std::string out;    // empty: named from IN, as the dialog names it
  char strain = '4';  // the Excel table's; 4 is "Unknown"
  DatabaseArgs db;    // the VJ table's
};

// The side files' directory for an output: --side-dir, else OUT's own.
std::string SideDir(const CleanArgs& a);
// The paths a clean-up writes, OUT first (ContmSeq.fa only with a contaminant).
std::vector<std::string> CleanOutputPaths(const CleanArgs& a);
// The table's default name beside IN: "RUN1.FA" gives "RUN1.TXT".
std::string DefaultTableName(const std::string& in);
std::string DefaultSetName(const std::string& in);

// The germline set of --method align or both: --germline, $NORVA_GERMLINE or
// the installed one. A set that is missing or cannot be read is a usage
// error, so a run checks it before it writes anything.
std::string GermlineDirFor(const std::string& option);
void LoadGermline(const std::string& option, align::GermlineSet& set);

void CleanStep(BatchRun& run, const CleanArgs& a);
void IdentifyStep(BatchRun& run, const IdentifyArgs& a);
void SubsetStep(BatchRun& run, const SubsetArgs& a);
void ExcelStep(BatchRun& run, const TableArgs& a);
void VjStep(BatchRun& run, const TableArgs& a);
void PlainStep(BatchRun& run, const TableArgs& a);
void SetStep(BatchRun& run, const TableArgs& a);

}  // namespace norva::cli
