// Listing a directory of long names, all alike in their first characters, as
// the picker does (read, stat, sort, aliases): it must grow as n log n.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_fs.h"

namespace {

// A scratch directory of `count` empty files named sample_N_long_name.fasta.
class LongNames {
 public:
  explicit LongNames(int count) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "norva-list-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::abort();
    }
    dir_ = tmpl;
    for (int i = 0; i < count; ++i) {
      std::string path = dir_ + "/sample_" + std::to_string(i) + "_long_name.fasta";
      int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) {
        ::close(fd);
      }
    }
  }
  ~LongNames() { std::filesystem::remove_all(dir_); }
  LongNames(const LongNames&) = delete;
  LongNames& operator=(const LongNames&) = delete;
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
};

void BM_ListLongNames(benchmark::State& state) {
  LongNames names(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    norva::DosFs::AliasMemory memory;
    benchmark::DoNotOptimize(norva::DosFs::ListHostDir(names.Dir(), &memory));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListLongNames)
    ->RangeMultiplier(4)
    ->Range(1250, 20000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
