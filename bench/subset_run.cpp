// Whole-file runs of the subset extraction (a header term, a DNA term) and the
// Excel table on 1,000,000 annotated reads, next to cat and the seqkit
// commands that do the same work, all on the same file in the same run.
//
//   subset_run [reads] [dir] [--ours]   (defaults: 1000000, $TMPDIR/norva-bench)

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
#include "exports/export_batch.h"
#include "platform/text_file.h"
#include "shell/run_state.h"
#include "subset/subset_batch.h"
#include "timing.h"

namespace {

using norva::InputFile;
using norva::OutputFile;
using norva::RunState;

constexpr const char* kHeaderTerm = "AJ17";
constexpr const char* kDnaTerm = "GGATCC";
// The same site as kDnaTerm in the form SplitQuery takes. The two must change together, and the
// report labels in main spell the terms out as well.
constexpr const char* kDnaQuery = "{GGATCC}";
constexpr int kRepeats = 3;

// Cuts as well as pads: at width 8, SEQ00001 fits exactly, while SEQ1000000 becomes SEQ10000.
std::string Pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// The value may have at most four characters, since the unsigned subtraction would wrap beyond
// that. The largest passed here is 323.
std::string Right4(int v) {
  std::string s = std::to_string(v);
  return std::string(4 - s.size(), ' ') + s;
}

// Reads as identification leaves them: the annotated header, then the bases
// in lines of 60.
void Generate(const std::string& path, int reads) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  // Six characters here and four from subs fill the ten-character V column.
  const char* vnames[] = {"01AV01", "02AV02", "05AV05", "09AV09", "12AV12", "14AV14", "17AV17"};
  const char* subs[] = {"S1  ", "S2  ", "    ", "S12 "};
  const char acgt[] = "ACGT";
  uint64_t x = 0x9E3779B97F4A7C15ull;
  std::string rec;
  std::string bases;
  for (int i = 1; i <= reads; ++i) {
    const int len = 250 + static_cast<int>(bench::NextRandom(x) % 101);
    bases.resize(static_cast<std::size_t>(len));
    for (char& b : bases) {
      b = acgt[bench::NextRandom(x) & 3];
    }
    const uint64_t r = bench::NextRandom(x) % 100;
    const char code = r < 60 ? 'P' : r < 80 ? 'O' : r < 85 ? 'T' : 'U';
    // Between 90 and 71 below the length, so the end, at most 44 further on, stays at least 27
    // bases inside the read.
    const int start = len - 90 + static_cast<int>(bench::NextRandom(x) % 20);
    // The end is inclusive: 44 further spans 45 bases, or 15 codons, while 43 spans 44 bases,
    // which is not a multiple of three and so suits code O.
    const int end = start + (code == 'O' ? 43 : 44);
    const int j = 1 + static_cast<int>(bench::NextRandom(x) % 40);
    std::string jname = std::to_string(j);
    // Pads the number to two digits, so 7 gives 07AJ7.
    jname.insert(0, 2 - std::min<std::size_t>(2, jname.size()), '0');
    jname.append("AJ").append(std::to_string(j));
    std::string seq = std::to_string(i);
    // The min keeps the unsigned subtraction from wrapping once the number passes five digits;
    // 100000 then gets no zeros.
    seq.insert(0, 5 - std::min<std::size_t>(5, seq.size()), '0');
    seq.insert(0, "SEQ");
    rec = ">RUN1 " + Pad(seq, 8) + " |mouse   |";
    // U covers r from 85 to 99, and the seven even values take this form without genes. The other
    // U reads keep their V and J names but have an end of 0.
    if (code == 'U' && r % 2 == 0) {
      rec += "No V      |No J    |U|   0|   0|V +/- J not identifed";
    } else {
      rec +=
          Pad(std::string(vnames[bench::NextRandom(x) % 7]) + subs[bench::NextRandom(x) % 4], 10) +
          "|" + Pad(jname, 8) + "|" + code + "|" + Right4(start) + "|" +
          Right4(code == 'U' ? 0 : end) + "|";
      rec += code == 'P'   ? "CAVSDYNQGGKLIF"
             : code == 'T' ? "CAVS*YNQGGKLIF"
             : code == 'O' ? "CDR3 out of frame"
                           : "Ends of CDR3 not found";
    }
    // Holds the header to 80 characters before the line end. The min matters for shorter headers,
    // which resize would otherwise fill with null bytes; the longest built here has 79.
    rec.resize(std::min<std::size_t>(rec.size(), 80));
    rec += "\r\n";
    for (int p = 0; p < len; p += 60) {
      rec.append(bases, static_cast<std::size_t>(p), 60);
      rec += "\r\n";
    }
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

double Seconds(const std::function<void()>& run) {
  return bench::BestSeconds(kRepeats, run);
}

// With --ours the other tools are left out (for profiling our own runs).
bool g_ours_only = false;

// Returns 0 for a command left out. Report prints no line for a time of 0 and no ratio against
// one, so callers need no test of their own.
double Shell(const std::string& cmd) {
  if (g_ours_only) {
    return 0;
  }
  return bench::BestShellSeconds(kRepeats, cmd);
}

// Opens both files on construction or ends the program. Each repeat makes a new one inside the
// timed call, so reading restarts at the top and opening is timed.
struct Files {
  InputFile in;
  OutputFile out;
  Files(const std::string& input, const std::string& output) {
    if (in.OpenHost(input, "IN.FA") != 0 || out.CreateHost(output, "OUT") != 0) {
      std::fprintf(stderr, "cannot open %s or %s\n", input.c_str(), output.c_str());
      std::exit(1);
    }
  }
};

void Report(const char* what, double secs, int reads, double against = 0) {
  if (secs <= 0) {
    return;
  }
  std::printf("%-44s %8.3f s %12.0f reads/s", what, secs, reads / secs);
  // Below 1 means our run was faster: 1.5 s against 3.0 s prints 0.50x.
  if (against > 0) {
    std::printf("   %.2fx the time of seqkit", secs / against);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string dir = bench::BenchDir(argc, argv);
  // Looked for only as the third argument, so the read count and the directory must both be given
  // before it.
  g_ours_only = argc > 3 && std::string(argv[3]) == "--ours";
  const std::string input = dir + "/READS" + std::to_string(reads) + ".FA";
  const long long size = bench::CachedReads(input, "annotated", reads, Generate);
  std::printf("%d reads, %.0f MB; best of %d runs each\n\n", reads, size / 1e6, kRepeats);
  auto state = std::make_unique<RunState>();
  const std::string out = dir + "/OUT";

  const double cat = Shell("cat '" + input + "' > '" + out + ".cat'");
  Report("cat", cat, reads);

  // Declared outside the timed calls so that the counts outlive them; each repeat overwrites them
  // with its own.
  norva::SubsetCounts header_counts;
  norva::SubsetCounts dna_counts;
  // One thread, with -n to match the whole header line and not just the ID, because the gene name
  // stands after the first space.
  const double sk_header = Shell("seqkit grep -j 1 -n -r -p " + std::string(kHeaderTerm) + " '" +
                                 input + "' -o '" + out + ".skh'");
  const double ours_header = Seconds([&] {
    Files f(input, out + ".H.FA");
    header_counts = norva::ExtractSubsetBatch(*state, f.in, f.out, norva::SplitQuery(kHeaderTerm));
    f.out.Close();
  });
  Report("seqkit grep -j 1 -n -r -p AJ17", sk_header, reads);
  Report("subset, header term AJ17", ours_header, reads, sk_header);

  // -s searches the bases and -P keeps to the strand as written, leaving out the reverse
  // complement.
  const double sk_dna = Shell("seqkit grep -j 1 -s -P -p " + std::string(kDnaTerm) + " '" + input +
                              "' -o '" + out + ".skd'");
  const double ours_dna = Seconds([&] {
    Files f(input, out + ".D.FA");
    dna_counts = norva::ExtractSubsetBatch(*state, f.in, f.out, norva::SplitQuery(kDnaQuery));
    f.out.Close();
  });
  Report("seqkit grep -j 1 -s -P -p GGATCC", sk_dna, reads);
  Report("subset, DNA term {GGATCC}", ours_dna, reads, sk_dna);

  const double sk_tab = Shell("seqkit fx2tab -j 1 '" + input + "' -o '" + out + ".tab'");
  int32_t rows = 0;
  const double ours_tab = Seconds([&] {
    Files f(input, out + ".TXT");
    rows = norva::ExportExcelTableBatch(*state, f.in, f.out, "C57BL/6");
    f.out.Close();
  });
  Report("seqkit fx2tab -j 1", sk_tab, reads);
  Report("Excel table", ours_tab, reads, sk_tab);

  std::printf("\nsubset written: %d (header term), %d (DNA term); Excel rows: %d\n",
              header_counts.WrittenCount, dna_counts.WrittenCount, rows);
  return 0;
}
