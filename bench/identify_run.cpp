// Whole-file identification in this process, the indexed search against the
// plain entry-by-entry FindApprox search, on one read file with a real
// database (the shipped one by default). Runs alternate (indexed, plain, ...);
// the figures are medians with min-max. Both write their output to TMPDIR and
// must write the same bytes. For the program against seqtk and seqkit, and
// simulated reads, see bench/peers.py.
//
//   identify_run --reads CLEAN.FA [--vdb FILE --jdb FILE] [--repeats R]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "identify/identify_batch.h"
#include "reference/db_files.h"
#include "shell/fasta.h"
#include "shell/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// A fresh record state with the run's settings and the database's tables.
std::unique_ptr<norva::RunState> LoadTables(const std::string& vdb, const std::string& jdb) {
  auto s = std::make_unique<norva::RunState>();
  s->HeaderTemplate = norva::kHeaderTemplate;
  s->VSearchSpan = 180;
  s->JSearchSpan = 37;
  s->OriginName = "--------";
  norva::InputFile v;
  norva::InputFile j;
  // The test stops at the first failure, so the J file is not opened when the V file cannot be.
  // Either failure ends the process with status 1, and callers therefore get a filled state or do
  // not return.
  if (v.OpenHost(vdb, "V.VDB") != 0 || j.OpenHost(jdb, "J.JDB") != 0) {
    std::fprintf(stderr, "cannot read the database %s / %s\n", vdb.c_str(), jdb.c_str());
    std::exit(1);
  }
  norva::ReadVDatabase(v, *s);
  norva::ReadJDatabase(j, *s);
  s->VLoaded = s->JLoaded = true;
  return s;
}

// The result of one timed pass. The counters are filled by reference in IdentifyRecords and keep
// their defaults if no records are read.
struct Run {
  double seconds = 0;
  norva::IdentifyCounters counters;
};

// Runs one search kind over the whole file with a state of its own, so nothing carries over from
// the run before. Loading the tables and opening the files come before the clock starts and are
// not in the seconds.
Run Identify(const std::string& vdb, const std::string& jdb, const std::string& reads,
             const std::string& out_path, norva::GeneSearch::Kind kind) {
  auto s = LoadTables(vdb, jdb);
  norva::InputFile in;
  norva::OutputFile out;
  if (in.OpenHost(reads, "READS.FA") != 0 || out.CreateHost(out_path, "OUT.FA") != 0) {
    std::fprintf(stderr, "cannot open %s or %s\n", reads.c_str(), out_path.c_str());
    std::exit(1);
  }
  Run r;
  const auto t0 = Clock::now();
  // Priming must come first. If it returns false, identification is skipped and the output is
  // closed with nothing written to it.
  if (norva::PrimeFastaInput(*s, in)) {
    norva::IdentifyRecords(*s, in, out, r.counters, {}, kind);
  }
  // Closing is inside the timed span, so output still held back at this point counts too. It also
  // completes the file before main reads it back.
  out.Close();
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  return r;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Takes the times by value, so sorting leaves the caller's order alone. There must be at least one
// time, which main ensures by keeping repeats at 1 or more.
void Report(const char* name, std::vector<double> t, int32_t reads) {
  std::sort(t.begin(), t.end());
  // With 3 times this is index 1, the middle one; with 4 it is index 2, the upper of the two
  // middle ones, not their mean.
  const double median = t[t.size() / 2];
  std::printf("%-26s %6.3f s (%.3f-%.3f)  %9.0f reads/s\n", name, median, t.front(), t.back(),
              reads / median);
}

}  // namespace

int main(int argc, char** argv) {
  std::string reads;
  std::string vdb = NORVA_DATA_DIR "/MMTRA.VDB";
  std::string jdb = NORVA_DATA_DIR "/MMTRA.JDB";
  int repeats = 3;
  for (int i = 1; i < argc; ++i) {
    // An option given last, without its value, fails this test and falls through to the usage
    // message.
    const bool more = i + 1 < argc;
    if (!std::strcmp(argv[i], "--reads") && more) {
      reads = argv[++i];
    } else if (!std::strcmp(argv[i], "--vdb") && more) {
      vdb = argv[++i];
    } else if (!std::strcmp(argv[i], "--jdb") && more) {
      jdb = argv[++i];
    } else if (!std::strcmp(argv[i], "--repeats") && more) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else {
      // Dropping the path sends an unknown argument down the same way as a missing --reads, even
      // if --reads was already parsed.
      reads.clear();
      break;
    }
  }
  if (reads.empty()) {
    std::fprintf(stderr,
                 "usage: %s --reads CLEAN.FA [--vdb FILE --jdb FILE] [--repeats R]\n"
                 "(tools/simulate_reads.py --clean-headers writes such reads)\n",
                 argv[0]);
    return 2;
  }
  // Loaded once more only for the entry counts in the summary; a bad database also ends the
  // program here, before any timing.
  const auto tables = LoadTables(vdb, jdb);
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // The process id keeps two benchmarks running at once apart. Repeats reuse the name, so the
  // comparison below sees the last pair of outputs.
  const std::string fast_out = dir + "/identify_run_indexed." + std::to_string(getpid()) + ".fa";
  const std::string plain_out = dir + "/identify_run_plain." + std::to_string(getpid()) + ".fa";
  std::vector<double> fast_t;
  std::vector<double> plain_t;
  Run fast;
  for (int i = 0; i < repeats; ++i) {
    // Taking turns spreads a slow change in machine load over both kinds.
    fast = Identify(vdb, jdb, reads, fast_out, norva::GeneSearch::Kind::kIndexed);
    fast_t.push_back(fast.seconds);
    plain_t.push_back(
        Identify(vdb, jdb, reads, plain_out, norva::GeneSearch::Kind::kPlain).seconds);
  }
  const norva::IdentifyCounters& c = fast.counters;
  std::printf("%s: %d records (%d V / %d J entries); productive %d, no V %d, no J %d\n",
              reads.c_str(), c.SeqCount, tables->VCount, tables->JCount, c.ProductiveCount,
              c.NoVCount, c.NoJCount);
  std::printf("medians of %d alternating runs (min-max), outputs to %s and %s\n", repeats,
              fast_out.c_str(), plain_out.c_str());
  Report("identify, indexed search", fast_t, c.SeqCount);
  Report("identify, plain search", plain_t, c.SeqCount);
  const bool same = Slurp(fast_out) == Slurp(plain_out);
  std::printf("outputs %s\n", same ? "the same bytes" : "DIFFER");
  std::remove(fast_out.c_str());
  std::remove(plain_out.c_str());
  return same ? 0 : 1;
}
