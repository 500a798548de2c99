#pragma once
// A command line the program refuses: exit code 2, one line on standard
// error, and the command's usage line when the shape of the line was wrong.

#include <string>

namespace norva::cli {

constexpr int kUsageExit = 2;

struct UsageError {
  std::string line;
  bool show_usage = false;
};

}  // namespace norva::cli
