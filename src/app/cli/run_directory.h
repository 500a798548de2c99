#pragma once
// The output directory of `run` and `merge`: made if missing, and taken away
// again when the run fails before anything is put in it.

#include <string>
#include <vector>

namespace norva::cli {

class BatchRun;

class RunDirectory {
 public:
  // Makes `dir` and any missing parents; a directory that cannot be made ends
  // the run with the DOS error naming it.
  RunDirectory(BatchRun& run, const std::string& dir);
  // Leaving by an exception, removes what it made, innermost first, each only
  // while empty: a failed run leaves no bare directory behind.
  ~RunDirectory();
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

 private:
  void RemoveEmpty() const;
  BatchRun& run_;
  std::vector<std::string> made_;
  int exceptions_;
};

}  // namespace norva::cli
