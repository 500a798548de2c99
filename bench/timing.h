#pragma once
// Timing for the whole-file runs: the best of a few repeats, for our own
// routines and for the reference tools run through the shell.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

inline double BestSeconds(int repeats, const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    run();
    auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
  }
  return best;
}

// A shell command that must succeed; the run ends if it fails.
inline double BestShellSeconds(int repeats, const std::string& cmd) {
  return BestSeconds(repeats, [&] {
    if (std::system(cmd.c_str()) != 0) {
      std::fprintf(stderr, "failed: %s\n", cmd.c_str());
      std::exit(1);
    }
  });
}

}  // namespace bench
