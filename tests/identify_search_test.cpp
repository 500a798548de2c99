// The fast motif search against the plain one: same answer on random records,
// windows and motifs, edges included.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "identify/gene_location.h"
#include "identify/motif_search.h"
#include "shell/sequence.h"

namespace norva {
namespace {

void SetRecord(RunState& s, std::string_view bases) {
  s.SeqBuf.Reset(s.SeqLen);
  s.SeqBuf.Put(1, bases.data(), static_cast<int32_t>(bases.size()));
  s.SeqLen = static_cast<int32_t>(bases.size());
}

std::string RandomBases(std::mt19937& rng, int n, std::string_view alphabet) {
  std::string out(static_cast<std::size_t>(n), 'A');
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  for (char& c : out) {
    c = alphabet[pick(rng)];
  }
  return out;
}

TEST(MotifSearch, FixedCases) {
  auto s = std::make_unique<RunState>();
  BasePlanes planes;
  struct Case {
    const char* seq;
    int32_t from;
    int32_t till;
    const char* motif;
    uint8_t mism;
    int32_t want;
  } cases[] = {
      {"ACGTACGT", 1, 8, "GTA", 0, 3},
      {"ACGTACGT", 4, 8, "GTA", 0, 0},
      {"ACGTACGT", 1, 8, "GAA", 1, 3},
      {"ACGT", 1, 2, "GT", 0, 3},
      {"GGGACGT", 1, 7, "ACGTT", 1, 4},
      {"ACGTA", 1, 5, "GTAXX", 1, 0},
      {"ACGTACGT", 3, 9, "", 0, 3},
      {"ACGTACGT", 5, 3, "A", 0, 0},
      {"CGTAAAA", -5, 7, "ACGT", 1, 0},   // first hit starts at 0: reads as not found
      {"GTAAAAA", -5, 7, "ACGT", 2, -1},  // a negative start is a hit
      {"ACGNACGT", 1, 8, "ACGN", 0, 1},   // N is an ordinary byte
      {"acgtACGT", 1, 8, "ACGT", 0, 1},   // case does not matter
      {"ACGTACGT", 1, 8, "gtac", 0, 3},
      {"aCgTaCGT", 1, 8, "CGTT", 1, 2},
      {"ACGTAcgt", 4, 8, "TACGa", 1, 4},
      {"ACGTACGT", 1, 8, "ACGTACGTA", 1, 1},  // one position in the filler
  };
  for (const Case& c : cases) {
    SetRecord(*s, c.seq);
    planes.Load(*s);
    PackedMotif m(c.motif);
    EXPECT_EQ(planes.Find(c.from, c.till, m, c.mism), c.want)
        << c.seq << " " << c.motif << " " << c.from << ".." << c.till;
  }
}

TEST(MotifSearch, SameAsFindApproxOnRandomInput) {
  std::mt19937 rng(12345);
  auto s = std::make_unique<RunState>();
  BasePlanes planes;
  // Records over ACGT with a little noise; motifs mostly taken from the record
  // (so that hits are common), some random, some with odd bytes.
  const std::string_view noisy = "ACGTACGTACGTACGTNacgt";
  const std::string_view motif_alphabet = "ACGTACGTACGTNa-";
  for (int round = 0; round < 3000; ++round) {
    std::uniform_int_distribution<int> len_dist(0, round % 10 == 0 ? 1500 : 450);
    const std::string seq = RandomBases(rng, len_dist(rng), noisy);
    SetRecord(*s, seq);
    planes.Load(*s);
    const int32_t n = s->SeqLen;
    for (int q = 0; q < 40; ++q) {
      std::uniform_int_distribution<int> mlen(0, 14);
      std::string motif;
      const int L = mlen(rng);
      if (n >= L && rng() % 3 != 0) {
        std::uniform_int_distribution<int> at(0, n - L);
        motif = seq.substr(static_cast<std::size_t>(at(rng)), static_cast<std::size_t>(L));
        if (L > 0 && rng() % 2 == 0) {
          motif[rng() % L] = "ACGT"[rng() % 4];
        }
      } else {
        motif = RandomBases(rng, L, rng() % 4 == 0 ? motif_alphabet : "ACGT");
      }
      if (rng() % 50 == 0 && L > 0) {
        motif[rng() % L] = '\0';
      }
      std::uniform_int_distribution<int> from_dist(-20, n + 20);
      const int32_t from = from_dist(rng);
      std::uniform_int_distribution<int> width(-3, 260);
      const int32_t till = from + width(rng);
      const auto mism = static_cast<uint8_t>(rng() % 3);
      PackedMotif packed(motif);
      ASSERT_EQ(planes.Find(from, till, packed, mism),
                FindApproxIn(s->SeqBuf.data(), n, from, till, motif, mism))
          << "record " << seq << "\nmotif " << motif << " " << from << ".." << till << " mism "
          << int(mism);
    }
  }
}

TEST(MotifSearch, JunkAfterTheRecordIsNoBase) {
  // Bytes after SeqLen that are not the filler still count as no base.
  auto s = std::make_unique<RunState>();
  s->SeqBuf.Put(1, "ACGTACGTAC", 10);
  s->SeqLen = 7;
  BasePlanes planes;
  planes.Load(*s);
  PackedMotif m("ACGTAC");
  EXPECT_EQ(planes.Find(1, 7, m, 0), 1);
  EXPECT_EQ(planes.Find(2, 7, m, 0), 0);
  EXPECT_EQ(planes.Find(2, 7, m, 1), 0);
}

}  // namespace
}  // namespace norva
