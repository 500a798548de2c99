// Whole-file identification: a generated file of reads of 300-400 bases with
// clean headers, against 37 V and 39 J entries whose motifs the reads carry.
// Reports reads per second next to `cat` and `seqtk seq -r` on the same file.
//
//   identify_run [--reads N] [--file READS.FA] [--plain] [--keep]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "identify/identify_batch.h"
#include "shell/fasta.h"
#include "shell/run_state.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kVEntries = 37;
constexpr int kJEntries = 39;
constexpr int kVGeneLength = 150;
constexpr int kJGeneLength = 60;

struct Genes {
  std::vector<std::string> v;
  std::vector<std::string> j;
};

std::string RandomBases(std::mt19937& rng, int n) {
  std::string out(static_cast<std::size_t>(n), 'A');
  for (char& c : out) {
    c = "ACGT"[rng() % 4];
  }
  return out;
}

// V gene: motif at 100, alternative at 80, cysteine motif at 136 with the
// CDR3 from its 4th base. J gene: FGXG motif at 20, main motif at 23,
// alternative at 36; the CDR3 ends at 28.
Genes MakeTables(norva::RunState& s, std::mt19937& rng) {
  Genes g;
  s.VCount = kVEntries;
  for (int i = 0; i < kVEntries; ++i) {
    g.v.push_back(RandomBases(rng, kVGeneLength));
    const std::string& gene = g.v.back();
    norva::VEntry& e = s.VTable[static_cast<std::size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "%02dAV%02d", i + 1, i + 1);
    e.VName = name;
    e.VMotif = gene.substr(100, 12);
    e.VMotifOffset = 39;
    e.VAltMotif = gene.substr(80, 12);
    e.VAltMotifOffset = 59;
    e.Cdr3StartMotif = gene.substr(136, 8);
    e.Cdr3StartAltMotif = "NULL";
    e.Cdr3StartOffset = 4;
    e.SubfamilyCount = i % 3;
    for (int k = 0; k < e.SubfamilyCount; ++k) {
      e.SubfamilySuffix[static_cast<std::size_t>(k)] = k == 0 ? "a" : "b";
      e.SubfamilyMotif1[static_cast<std::size_t>(k)] = gene.substr(10 + 20 * k, 10);
      e.SubfamilyMotif2[static_cast<std::size_t>(k)] = "NULL";
    }
  }
  s.JCount = kJEntries;
  for (int i = 0; i < kJEntries; ++i) {
    g.j.push_back(RandomBases(rng, kJGeneLength));
    const std::string& gene = g.j.back();
    norva::JEntry& e = s.JTable[static_cast<std::size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "%02dAJ%02d", i + 1, i + 1);
    e.JName = name;
    e.JMotif = gene.substr(23, 13);
    e.JMotifOffset = -5;
    e.JAltMotif = gene.substr(36, 13);
    e.JAltMotifOffset = 8;
    e.Cdr3EndMotif = gene.substr(20, 9);
  }
  s.VLoaded = s.JLoaded = true;
  return g;
}

void WriteReads(const std::string& path, const Genes& g, int n, std::mt19937& rng) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<char> buf(1 << 20);
  std::setvbuf(f, buf.data(), _IOFBF, buf.size());
  std::string read;
  for (int r = 0; r < n; ++r) {
    const int total = 300 + static_cast<int>(rng() % 101);
    const int tail = static_cast<int>(rng() % 4);
    const int added = static_cast<int>(rng() % 11);
    const int v_trim = static_cast<int>(rng() % 8);
    const int j_trim = static_cast<int>(rng() % 8);
    read.clear();
    const int prefix = total - (kVGeneLength - v_trim) - added - (kJGeneLength - j_trim) - tail;
    read += RandomBases(rng, prefix);
    read += g.v[rng() % g.v.size()].substr(0, static_cast<std::size_t>(kVGeneLength - v_trim));
    read += RandomBases(rng, added);
    read += g.j[rng() % g.j.size()].substr(static_cast<std::size_t>(j_trim));
    read += RandomBases(rng, tail);
    // Substitutions, about one in 200 bases.
    for (char& c : read) {
      if (rng() % 200 == 0) {
        c = "ACGT"[rng() % 4];
      }
    }
    std::fprintf(f, ">RUN01%08d |mouse   |No V      |No J    |-|0   |0   |\r\n", r + 1);
    for (std::size_t k = 0; k < read.size(); k += 60) {
      std::fwrite(read.data() + k, 1, std::min<std::size_t>(60, read.size() - k), f);
      std::fputs("\r\n", f);
    }
  }
  std::fclose(f);
}

double TimeCommand(const std::string& cmd) {
  const auto t0 = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  if (rc != 0) {
    std::fprintf(stderr, "command failed (%d): %s\n", rc, cmd.c_str());
    return -1;
  }
  return secs;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  int n = 1000000;
  std::string file;
  bool plain = false;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--reads") && i + 1 < argc) {
      n = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--file") && i + 1 < argc) {
      file = argv[++i];
    } else if (!std::strcmp(argv[i], "--plain")) {
      plain = true;
    } else if (!std::strcmp(argv[i], "--keep")) {
      keep = true;
    } else {
      std::fprintf(stderr, "usage: %s [--reads N] [--file READS.FA] [--plain] [--keep]\n", argv[0]);
      return 2;
    }
  }
  char dir_template[] = "/tmp/norva-identify-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  auto s = std::make_unique<norva::RunState>();
  s->HeaderTemplate = norva::kHeaderTemplate;
  s->VSearchSpan = 180;
  s->JSearchSpan = 37;
  s->OriginName = "C57BL/6 ";
  std::mt19937 rng(2024);
  const Genes genes = MakeTables(*s, rng);
  if (file.empty()) {
    file = dir + "/READS.FA";
    const auto t0 = Clock::now();
    WriteReads(file, genes, n, rng);
    std::printf("generated %d reads in %.2f s: %s\n", n,
                std::chrono::duration<double>(Clock::now() - t0).count(), file.c_str());
  }
  const long rss_before = MaxRssKb();

  // Warm the page cache, then time the tools on the same file.
  TimeCommand("cat '" + file + "' > /dev/null");
  const double cat_s = TimeCommand("cat '" + file + "' > '" + dir + "/cat.out'");
  const double seqtk_s = TimeCommand("seqtk seq -r '" + file + "' > '" + dir + "/seqtk.out'");

  norva::InputFile in;
  norva::OutputFile out;
  if (in.OpenHost(file, "READS.FA") != 0 || out.CreateHost(dir + "/OUT.FA", "OUT.FA") != 0) {
    std::fprintf(stderr, "cannot open the files\n");
    return 1;
  }
  norva::IdentifyCounters c;
  const auto t0 = Clock::now();
  if (norva::PrimeFastaInput(*s, in)) {
    norva::IdentifyRecords(
        *s, in, out, c, {},
        plain ? norva::GeneSearch::Kind::kPlain : norva::GeneSearch::Kind::kPlanes);
  }
  out.Close();
  const double ours_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const long rss_after = MaxRssKb();

  std::printf(
      "records %d: productive %d, no V %d, no J %d, no Cys %d, no FGXG %d, "
      "out of frame %d, stop %d\n",
      c.SeqCount, c.ProductiveCount, c.NoVCount, c.NoJCount, c.NoCysCount, c.NoFgxgCount,
      c.OutOfFrameCount, c.TermCodonCount);
  std::printf("%-22s %8.3f s  %10.0f reads/s\n", plain ? "identify (plain search)" : "identify",
              ours_s, c.SeqCount / ours_s);
  if (cat_s > 0) {
    std::printf("%-22s %8.3f s  %10.0f reads/s\n", "cat", cat_s, c.SeqCount / cat_s);
  }
  if (seqtk_s > 0) {
    std::printf("%-22s %8.3f s  %10.0f reads/s\n", "seqtk seq -r", seqtk_s, c.SeqCount / seqtk_s);
    std::printf("identify / seqtk      %8.2f x\n", ours_s / seqtk_s);
  }
  std::printf("max RSS %ld kB before the run, %ld kB after\n", rss_before, rss_after);
  if (!keep) {
    std::system(("rm -rf '" + dir + "'").c_str());
  } else {
    std::printf("kept %s\n", dir.c_str());
  }
  return 0;
}
