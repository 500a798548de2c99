#pragma once
// The simulated input of the whole-file runs: where it is kept, the random
// numbers it is made from, and making it only once.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

// argv[2], else $TMPDIR/norva-bench (made if missing).
inline std::string BenchDir(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir =
      argc > 2 ? argv[2] : std::string(tmp != nullptr ? tmp : "/tmp") + "/norva-bench";
  ::mkdir(dir.c_str(), 0755);
  return dir;
}

// xorshift64: the same reads on every machine for the same seed.
inline uint64_t NextRandom(uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// The reads file at `path`, made by `generate` when it is not there yet (a
// second run reuses it). Returns its size in bytes.
inline long long CachedReads(const std::string& path, const char* what, int reads,
                             const std::function<void(const std::string&, int)>& generate) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    std::printf("generating %d %s reads in %s\n", reads, what, path.c_str());
    generate(path, reads);
    ::stat(path.c_str(), &st);
  }
  return static_cast<long long>(st.st_size);
}

}  // namespace bench
