// Clonotypes: which reads count, how they group, and the order of the table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repertoire/clones.h"
#include "support/harness.h"

namespace norva::repertoire {
namespace {

struct Read {
  const char* v;
  char code;
  const char* junction;
};

// Records with their junction at bases 4 onwards, and the table built.
CloneTable Build(CloneKey key, const std::vector<Read>& reads) {
  GeneNames genes;
  CloneTable t(key);
  for (const Read& read : reads) {
    const std::string bases = std::string("GGG") + read.junction + "GGG";
    const int end = 3 + static_cast<int>(std::string(read.junction).size());
    char h[128];
    std::snprintf(h, sizeof h, ">SIMUL00000001 |--------|%-10s|10AJ17  |%c|%4d|%4d|x", read.v,
                  read.code, 4, end);
    Rearrangement r;
    EXPECT_TRUE(ReadRearrangement(h, bases, genes, r)) << h;
    t.Add(r);
  }
  return t;
}

std::string Table(const CloneTable& t) {
  test::ScratchDir dir;
  OutputFile out;
  EXPECT_EQ(out.CreateHost(dir.At("c.tsv"), "C.TSV"), 0);
  WriteCloneTable(out, t.Sorted(), t.Total());
  out.Close();
  return dir.Read("c.tsv");
}

// TGT GCA GTG TTT = CAVF; GCT is another coding of A.
constexpr const char* kA = "TGTGCAGTGTTT";
constexpr const char* kA2 = "TGTGCTGTGTTT";
constexpr const char* kB = "TGTGCAGCATTT";  // CAAF
constexpr const char* kC = "TGTAGCGCATTT";  // CSAF

TEST(RepertoireClones, ProductiveReadsByJunctionVAndJLargestFirst) {
  const CloneTable t = Build(CloneKey::kNucleotides, {
                                                         {"07AV06-1", 'P', kA},
                                                         {"07AV06-1", 'P', kC},
                                                         {"07AV06-1", 'P', kA},
                                                         {"08AV06-3", 'P', kA},
                                                         {"07AV06-1", 'P', kB},
                                                         {"07AV06-1", 'P', kC},
                                                         {"07AV06-1", 'P', kA},
                                                         {"07AV06-1", 'P', kB},
                                                         {"07AV06-1", 'O', kA},  // not productive
                                                         {"07AV06-1", 'T', kA},
                                                     });
  EXPECT_EQ(t.Total(), 8);
  // B and C tie at 2: by junction. The same junction with another V is its
  // own clonotype.
  EXPECT_EQ(Table(t),
            "count\tfrequency\tcdr3nt\tcdr3aa\tv\td\tj\n"
            "3\t0.375\tTGTGCAGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n"
            "2\t0.25\tTGTAGCGCATTT\tCSAF\tTRAV6-1\t.\tTRAJ17\n"
            "2\t0.25\tTGTGCAGCATTT\tCAAF\tTRAV6-1\t.\tTRAJ17\n"
            "1\t0.125\tTGTGCAGTGTTT\tCAVF\tTRAV6-3\t.\tTRAJ17\n");
}

TEST(RepertoireClones, ByAminoAcidsTheCommonestCodingStands) {
  const std::vector<Read> reads = {
      {"07AV06-1", 'P', kA2}, {"07AV06-1", 'P', kA}, {"07AV06-1", 'P', kA2},
      {"07AV06-1", 'P', kB},  {"07AV06-1", 'P', kC},
  };
  EXPECT_EQ(Table(Build(CloneKey::kAminoAcids, reads)),
            "count\tfrequency\tcdr3nt\tcdr3aa\tv\td\tj\n"
            "3\t0.6\tTGTGCTGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n"
            "1\t0.2\tTGTGCAGCATTT\tCAAF\tTRAV6-1\t.\tTRAJ17\n"
            "1\t0.2\tTGTAGCGCATTT\tCSAF\tTRAV6-1\t.\tTRAJ17\n");
  // Equal codings: the first in sort order, whatever the read order.
  const std::vector<Read> tie = {{"07AV06-1", 'P', kA2}, {"07AV06-1", 'P', kA}};
  const std::vector<Read> tie_reversed = {{"07AV06-1", 'P', kA}, {"07AV06-1", 'P', kA2}};
  const std::string want =
      "count\tfrequency\tcdr3nt\tcdr3aa\tv\td\tj\n"
      "2\t1\tTGTGCAGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n";
  EXPECT_EQ(Table(Build(CloneKey::kAminoAcids, tie)), want);
  EXPECT_EQ(Table(Build(CloneKey::kAminoAcids, tie_reversed)), want);
}

TEST(RepertoireClones, TheCaseOfTheBasesMakesNoOtherClonotype) {
  // kA as read in lower case, in mixed case and in capitals, with a lower-case
  // kA2 beside it.
  const std::vector<Read> reads = {
      {"07AV06-1", 'P', "tgtgcagtgttt"},
      {"07AV06-1", 'P', "TGTgcaGTGttt"},
      {"07AV06-1", 'P', kA},
      {"07AV06-1", 'P', "tgtgctgtgttt"},
  };
  EXPECT_EQ(Table(Build(CloneKey::kNucleotides, reads)),
            "count\tfrequency\tcdr3nt\tcdr3aa\tv\td\tj\n"
            "3\t0.75\tTGTGCAGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n"
            "1\t0.25\tTGTGCTGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n");
  EXPECT_EQ(Table(Build(CloneKey::kAminoAcids, reads)),
            "count\tfrequency\tcdr3nt\tcdr3aa\tv\td\tj\n"
            "4\t1\tTGTGCAGTGTTT\tCAVF\tTRAV6-1\t.\tTRAJ17\n");
}

}  // namespace
}  // namespace norva::repertoire
