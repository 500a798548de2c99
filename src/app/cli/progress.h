#pragma once
// The one-line progress bar on standard error: records, MB/s, and the percent
// and time left when the input's size is known. Shown only on a terminal and
// never with --quiet; redrawn at most ten times a second.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace norva::cli {

class ProgressBar {
 public:
  // `bytes_read` tells how far the input is; `total_bytes` 0 for unknown.
  ProgressBar(bool enabled, std::string label, std::function<uint64_t()> bytes_read,
              uint64_t total_bytes);
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Called with the running record count (every 1000 records by the loops).
  // Also where a pending signal ends the run.
  void Update(int64_t records);
  // Takes the bar off the line, so the end counts start on a clean one.
  void Clear();

  static bool StderrIsTerminal();

 private:
  bool enabled_;
  std::string label_;
  std::function<uint64_t()> bytes_read_;
  uint64_t total_bytes_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_;
  std::size_t drawn_ = 0;  // characters on the line now
};

}  // namespace norva::cli
