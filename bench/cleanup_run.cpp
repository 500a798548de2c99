// A whole-file run of the clean-up on 1,000,000 raw reads with the length
// limits, a contaminant and the strand conversion all active, next to cat and
// seqkit's length filter with reverse complement, on the same file in the
// same run; and the same clean-up with fsync left out, for what durability
// costs.
//
//   cleanup_run [reads] [dir]   (defaults: 1000000, $TMPDIR/norva-bench)

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench_input.h"
#include "cleanup/clean_batch.h"
#include "platform/host_io.h"
#include "platform/text_file.h"
#include "shell/run_state.h"
#include "timing.h"

namespace {

using norva::InputFile;
using norva::OutputFile;

constexpr int kMinLen = 100;
constexpr int kMaxLen = 500;
constexpr const char* kContaminant = "AGATCGGAAGAGC";
constexpr int kRepeats = 3;

// Raw reads as a sequencer export leaves them: LF line ends, one sequence
// line per read, lengths 50..600, an adapter in about one read in twenty.
void Generate(const std::string& path, int reads) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  const char acgt[] = "ACGT";
  uint64_t x = 0x2545F4914F6CDD1Dull;
  std::string rec;
  for (int i = 1; i <= reads; ++i) {
    char head[64];
    std::snprintf(head, sizeof head, ">RUN01-A%07d-B%04d raw read\n", i, i % 10000);
    rec = head;
    const int len = 50 + static_cast<int>(bench::NextRandom(x) % 551);
    const std::size_t start = rec.size();
    rec.resize(start + static_cast<std::size_t>(len));
    for (std::size_t p = start; p < rec.size(); ++p) {
      rec[p] = acgt[bench::NextRandom(x) & 3];
    }
    if (bench::NextRandom(x) % 20 == 0 && len > 40) {
      rec.replace(start + 20, 13, kContaminant);
    }
    rec += '\n';
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

double Seconds(const std::function<void()>& run) {
  return bench::BestSeconds(kRepeats, run);
}

double Shell(const std::string& cmd) {
  return bench::BestShellSeconds(kRepeats, cmd);
}

void Open(OutputFile& f, const std::string& path) {
  if (f.CreateHost(path, path) != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
}

void Report(const char* what, double secs, int reads, double against = 0) {
  std::printf("%-48s %8.3f s %12.0f reads/s", what, secs, reads / secs);
  if (against > 0) {
    std::printf("   %.2fx the time of seqkit", secs / against);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string dir = bench::BenchDir(argc, argv);
  const std::string input = dir + "/RAW" + std::to_string(reads) + ".FA";
  const long long size = bench::CachedReads(input, "raw", reads, Generate);
  std::printf(
      "%d reads, %.0f MB; lengths %d..%d, contaminant %s, strand conversion; best of %d\n\n", reads,
      size / 1e6, kMinLen, kMaxLen, kContaminant, kRepeats);
  const std::string out = dir + "/CLEAN";

  const double cat = Shell("cat '" + input + "' > '" + out + ".cat'");
  Report("cat", cat, reads);

  const std::string sk_cmd =
      "seqkit seq -j 1 -r -p -m " + std::to_string(kMinLen) + " -M " + std::to_string(kMaxLen);
  double sk = 0;  // no comparison where seqkit is not installed
  if (std::system("command -v seqkit >/dev/null 2>&1") == 0) {
    sk = Shell(sk_cmd + " '" + input + "' -o '" + out + ".sk'");
    Report(sk_cmd.c_str(), sk, reads);
  }

  auto state = std::make_unique<norva::RunState>();
  norva::CleanOptions o;
  o.Contaminant = kContaminant;
  o.ConvertStrand = true;
  o.MinLen = kMinLen;
  o.MaxLen = kMaxLen;
  o.OriginName = "mouse   ";
  o.HeaderTemplate = norva::kHeaderTemplate;
  norva::CleanCounts c;
  int figures = 0;
  auto run = [&] {
    InputFile in;
    if (in.OpenHost(input, input) != 0) {
      std::fprintf(stderr, "cannot open %s\n", input.c_str());
      std::exit(1);
    }
    OutputFile clean, short_file, long_file, contam;
    Open(clean, out + ".FA");
    Open(short_file, dir + "/ShortSeq.fa");
    Open(long_file, dir + "/LongSeq.fa");
    Open(contam, dir + "/ContmSeq.fa");
    figures = 0;
    c = norva::CleanUpSequencesBatch(*state, o, in, {&clean, &short_file, &long_file, &contam},
                                     [&](int32_t) { ++figures; });
    OutputFile* const outputs[] = {&clean, &short_file, &long_file, &contam};
    norva::CommitOutputs(outputs);
  };
  const double ours = Seconds(run);
  Report("clean-up (lengths, contaminant, strand)", ours, reads, sk);
  // What the syncs before and after the renames cost: the same run with
  // fsync doing nothing.
  norva::HostIo no_sync = norva::RealHostIo();
  no_sync.fsync = [](int) { return 0; };
  double unsynced = 0;
  {
    norva::HostIoOverride shim(no_sync);
    unsynced = Seconds(run);
  }
  Report("clean-up, the same without fsync", unsynced, reads, sk);
  std::printf("fsync of the four outputs and their directory: %+.3f s (%+.1f%%)\n", ours - unsynced,
              100.0 * (ours - unsynced) / unsynced);

  std::printf("\nclean %d, short %d, long %d, contaminated %d, total %d; %d progress figures\n",
              c.CleanCount, c.ShortCount, c.LongCount, c.ContamCount, c.TotalCount, figures);
  return 0;
}
