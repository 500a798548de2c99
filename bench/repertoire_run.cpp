// Whole-file runs of the repertoire outputs on 1,000,000 annotated reads: the
// AIRR rows, the clonotypes (by nucleotides and by amino acids) and the
// report, next to cat and the Excel table, which read the same file once.
//
//   repertoire_run [reads] [dir]   (defaults: 1000000, $TMPDIR/norva-bench)
//
// The junctions come from a pool of 200,000 with a skewed choice, so the
// clonotype table is large and uneven, as a real repertoire's is.

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_input.h"
#include "exports/export_batch.h"
#include "platform/text_file.h"
#include "repertoire/airr.h"
#include "repertoire/repertoire_pass.h"
#include "shell/run_state.h"
#include "timing.h"

namespace {

using norva::InputFile;
using norva::OutputFile;
using norva::RunState;
namespace rep = norva::repertoire;

constexpr int kRepeats = 3;
// The number of junctions drawn, not of distinct ones, since two random draws may coincide.
constexpr int kPool = 200000;

// Right-aligns in four columns, so 7 becomes three spaces and a 7. The value may have at most four
// characters: the subtraction is unsigned and would wrap for a fifth. The largest value passed
// here is 310.
std::string Right4(int v) {
  std::string s = std::to_string(v);
  return std::string(4 - s.size(), ' ') + s;
}

// Reads as identification leaves them, with labels of the shipped database.
void Generate(const std::string& path, int reads) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  // Each V label is padded to ten characters and each J label below to eight, which keeps the
  // header columns at fixed places.
  const char* vlabels[] = {"07AV06-1  ", "08AV06-3  ", "10AV07-2  ", "17AV13-4  ",
                           "21AV16    ", "03AV03-3  ", "12AV08-1  ", "24AV21    "};
  const char acgt[] = "ACGT";
  // A fixed seed, independent of the clock. All draws advance this one state, so adding or moving
  // a draw changes the reads that follow.
  uint64_t x = 0x9E3779B97F4A7C15ull;
  std::vector<std::string> pool(kPool);
  for (std::string& j : pool) {
    j = "TGT";
    // 8 to 15 random codons between TGT (cysteine) and TTT (phenylalanine) give junctions of 30 to
    // 51 bases, always a multiple of three.
    const int codons = 8 + static_cast<int>(bench::NextRandom(x) % 8);
    for (int c = 0; c < codons; ++c) {
      for (int b = 0; b < 3; ++b) {
        j += acgt[bench::NextRandom(x) & 3];
      }
    }
    j += "TTT";
  }
  std::string rec;
  std::string bases;
  for (int i = 1; i <= reads; ++i) {
    // Skewed: small pool indices far more often.
    const uint64_t a = bench::NextRandom(x) % kPool;
    // The product of two even draws, scaled back to the pool, leans to low indices: 100000 and
    // 50000 give 25000, and about 85% of reads land in the lower half. The largest index is
    // 199998, so it stays inside the pool. The product can reach about 4e10, which needs the
    // 64-bit type.
    const std::string& junction =
        pool[static_cast<std::size_t>(a * (bench::NextRandom(x) % kPool) / kPool)];
    const int lead = 200 + static_cast<int>(bench::NextRandom(x) % 60);
    bases.clear();
    for (int p = 0; p < lead; ++p) {
      bases += acgt[bench::NextRandom(x) & 3];
    }
    bases += junction;
    for (int p = 0; p < 30; ++p) {
      bases += acgt[bench::NextRandom(x) & 3];
    }
    const uint64_t r = bench::NextRandom(x) % 100;
    // Gives about 60% P, 20% O, 5% T and 15% U. The letter is drawn, not worked out from the
    // bases, so it says nothing about the junction in the read.
    const char code = r < 60 ? 'P' : r < 80 ? 'O' : r < 85 ? 'T' : 'U';
    // Positions count from 1 and the end is inclusive: a lead of 200 and a junction of 30 give 201
    // and 230.
    const int start = lead + 1;
    const int end = lead + static_cast<int>(junction.size());
    char name[16];
    // Three letters, ten digits and the terminator take 14 of the 16 bytes, even for the largest
    // int.
    std::snprintf(name, sizeof name, "SIM%010d", i);
    rec = std::string(">") + name + " |--------|" + vlabels[bench::NextRandom(x) % 8] + "|" +
          (bench::NextRandom(x) % 2 ? "10AJ17  " : "24AJ35  ") + "|" + code + "|" + Right4(start) +
          "|" + Right4(code == 'U' ? 0 : end) + "|";
    rec += code == 'O' ? "CDR3 out of frame" : code == 'U' ? "Ends of CDR3 not found" : "CAVS";
    rec += "\r\n";
    // append takes what is left for the last line, so 260 bases make four lines of 60 and one of
    // 20.
    for (std::size_t p = 0; p < bases.size(); p += 60) {
      rec.append(bases, p, 60);
      rec += "\r\n";
    }
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  std::fclose(f);
}

void Open(InputFile& in, const std::string& path) {
  if (in.OpenHost(path, "IN.FA") != 0) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    std::exit(1);
  }
}

void Create(OutputFile& out, const std::string& path) {
  if (out.CreateHost(path, "OUT") != 0) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
}

// The high-water mark of this process since it started, in kilobytes on Linux. It never falls, so
// a report line also reflects the steps before it, and the order of the steps in main matters. The
// shell's cat is a child process and is not counted.
long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void Report(const char* what, double secs, int reads) {
  std::printf("%-36s %8.3f s %12.0f reads/s   peak %6ld MB so far\n", what, secs, reads / secs,
              PeakKb() / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  const int reads = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const std::string dir = bench::BenchDir(argc, argv);
  const std::string input = dir + "/ANNOT" + std::to_string(reads) + ".FA";
  const long long size = bench::CachedReads(input, "annotated", reads, Generate);
  std::printf("%d reads, %.0f MB; best of %d runs each\n\n", reads, size / 1e6, kRepeats);
  auto s = std::make_unique<RunState>();
  s->MenuKey = '4';
  const std::string out = dir + "/REP";
  // Loaded once, outside the timed runs, and shared by all the repertoire passes.
  rep::GeneNames genes;
  genes.Load(NORVA_SOURCE_DIR "/data/MMTRA.GEN");

  Report("cat", bench::BestShellSeconds(kRepeats, "cat '" + input + "' > '" + out + ".cat'"),
         reads);
  Report("Excel table",
         bench::BestSeconds(kRepeats,
                            [&] {
                              // The files are opened anew in each repeat, so every pass starts at
                              // the beginning of the input. Opening and closing are part of the
                              // time.
                              InputFile in;
                              OutputFile o;
                              Open(in, input);
                              Create(o, out + ".TXT");
                              norva::ExportExcelTableBatch(*s, in, o, "C57BL/6");
                              o.Close();
                            }),
         reads);
  Report("AIRR rows",
         bench::BestSeconds(kRepeats,
                            [&] {
                              InputFile in;
                              OutputFile o;
                              Open(in, input);
                              Create(o, out + ".airr.tsv");
                              // The last argument holds the rows output, the clonotype table and
                              // the report; one is set per benchmark, so each pass is timed for a
                              // single product.
                              rep::ReadAnnotatedInput(*s, in, genes, {&o, nullptr, nullptr});
                              o.Close();
                            }),
         reads);
  std::size_t clonotypes = 0;
  // Amino acids must stay last: clonotypes is overwritten by each run, and the closing line prints
  // it as the amino acid count.
  for (rep::CloneKey key : {rep::CloneKey::kNucleotides, rep::CloneKey::kAminoAcids}) {
    Report(key == rep::CloneKey::kNucleotides ? "clonotypes by nt" : "clonotypes by aa",
           bench::BestSeconds(kRepeats,
                              [&] {
                                InputFile in;
                                Open(in, input);
                                // A new table for each repeat, or the reads of earlier repeats
                                // would be counted again.
                                rep::CloneTable t(key);
                                rep::ReadAnnotatedInput(*s, in, genes, {nullptr, &t, nullptr});
                                OutputFile o;
                                Create(o, out + ".clones.tsv");
                                rep::WriteCloneTable(o, t.Sorted(), t.Total());
                                o.Close();
                                clonotypes = t.Size();
                              }),
           reads);
  }
  Report("report (page and JSON)",
         bench::BestSeconds(kRepeats,
                            [&] {
                              InputFile in;
                              Open(in, input);
                              rep::RepertoireReport r;
                              // One pass over the reads fills the report; both the page and the
                              // JSON are then written from it, within the same time.
                              rep::ReadAnnotatedInput(*s, in, genes, {nullptr, nullptr, &r});
                              OutputFile o;
                              Create(o, out + ".html");
                              o.Write(r.Html("bench"));
                              o.Close();
                              OutputFile j;
                              Create(j, out + ".json");
                              j.Write(r.Json("bench"));
                              j.Close();
                            }),
         reads);
  std::printf("\n%zu clonotypes by amino acids\n", clonotypes);
  return 0;
}
