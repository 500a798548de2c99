#include "shell/sequence.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <random>
#include <string>

#include "shell/run_state.h"

namespace norva {
namespace {

std::unique_ptr<RunState> WithRecord(std::string_view bases) {
  auto s = std::make_unique<RunState>();
  s->SeqBuf.Put(1, bases.data(), static_cast<int32_t>(bases.size()));
  s->SeqLen = static_cast<int32_t>(bases.size());
  return s;
}

std::string Bases(const RunState& s) {
  return std::string(reinterpret_cast<const char*>(s.SeqBuf.data()) + 1,
                     static_cast<std::size_t>(s.SeqLen));
}

TEST(ReverseComplement, Cases) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"AACCGT", "ACGGTT"},
               {"acgT", "Acgt"},
               {"ANT", "ANT"},
               {"", ""},
               {"G", "C"},
               {"GATTACA", "TGTAATC"},
               {"aAcCgGtTnN", "NnAaCcGgTt"},
               {"g", "c"},
               {"xu-", "-ux"}};
  for (const Case& c : cases) {
    auto s = WithRecord(c.in);
    ReverseComplement(*s);
    EXPECT_EQ(Bases(*s), c.out) << c.in;
    EXPECT_EQ(s->SeqBuf[s->SeqLen + 1], 0) << "filler after the record is left alone";
  }
}

TEST(FindApprox, Cases) {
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
      {"ACGT", 1, 2, "GT", 0, 3},      // Till + 1 is tried
      {"ACGT", 1, 1, "GT", 0, 0},      // but not Till + 2
      {"ACGTA", 1, 5, "GTAXX", 1, 0},  // two positions past the end: two mismatches
      {"ACGTACG", 1, 7, "ACGTT", 1, 1},
      {"GGGACGT", 1, 7, "ACGTT", 1, 4},  // SeqLen - 3: the last character in the filler
      {"ACGTACGTA", 1, 9, "ACGTT", 1, 1},
      {"ACGTAC", 2, 6, "ACGTT", 1, 0},
      {"ACGTACGT", 3, 9, "", 0, 3},       // empty motif: From
      {"ACGTACGT", 3, 9, "TT", 2, 3},     // L <= MaxMismatch: From
      {"ACGTACGT", 5, 3, "A", 0, 0},      // From > Till + 1
      {"ACGTACGT", 4, 3, "T", 0, 4},      // From = Till + 1 is tried
      {"ACGTACGT", -2, 8, "XACG", 1, 0},  // starts at 0: reads as not found
      {"ACGTACGT", -2, 8, "XXACG", 2, -1},
      {"ACGTACGT", 1, 8, "acg", 0, 1},  // case does not matter, either side
      {"acgtACGT", 1, 8, "GTAC", 0, 3},
      {"aCgTacGt", 1, 8, "GTAA", 1, 3},
      {"aCgTacGt", 1, 8, "gtac", 0, 3},
      {"ccccgattacacccc", 1, 15, "GATTACA", 0, 5},
      {"A@C", 1, 3, "`", 0, 0},  // only letters have a case
      {"A[C", 1, 3, "{", 0, 0},
      {"A[C", 1, 3, "[", 0, 2},
      {"ACNTACGT", 1, 8, "CNT", 0, 2},
      {"ACNTACGT", 1, 8, "CGT", 0, 6},  // N is an ordinary byte
      {"ACGT", 1, 4, "ACGTA", 0, 0},
  };
  for (const Case& c : cases) {
    auto s = WithRecord(c.seq);
    EXPECT_EQ(FindApprox(*s, c.from, c.till, c.motif, c.mism), c.want)
        << c.seq << " " << c.from << ".." << c.till << " " << c.motif << "/" << int(c.mism);
  }
}

TEST(FindApprox, LeftmostOfManyAgreesWithNaiveSearchOnLongRecords) {
  // Long records exercise the unchecked middle of the search; a plain reading
  // of the rule is the reference.
  std::string seq;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245 + 12345;
    seq += "ACGTacgt"[(x >> 16) & 7];
  }
  auto s = WithRecord(seq);
  auto naive = [&](int32_t from, int32_t till, const std::string& motif, int mm) -> int32_t {
    for (int32_t st = from; st <= till + 1; ++st) {
      int d = 0;
      for (std::size_t k = 0; k < motif.size(); ++k) {
        int32_t p = st + static_cast<int32_t>(k);
        if (p < 1 || p > s->SeqLen || std::toupper(seq[p - 1]) != std::toupper(motif[k])) {
          ++d;
        }
      }
      if (d <= mm) {
        return st;
      }
    }
    return 0;
  };
  for (int t = 0; t < 300; ++t) {
    x = x * 1103515245 + 12345;
    int32_t from = static_cast<int32_t>((x >> 8) % 3100) - 50;
    int32_t till = from + static_cast<int32_t>((x >> 4) % 400);
    std::string motif = seq.substr((x >> 12) % 2900, 4 + (x % 9));
    int mm = static_cast<int>((x >> 20) % 3);
    EXPECT_EQ(FindApprox(*s, from, till, motif, static_cast<uint8_t>(mm)),
              naive(from, till, motif, mm))
        << from << ".." << till << " " << motif << "/" << mm;
  }
}

TEST(ReverseComplement, LongRecordsSameAsBaseByBase) {
  // Every length across the 16-byte blocks and the middle left to the table,
  // with bases of both cases and bytes that only move.
  std::mt19937 rng(7);
  const std::string alphabet = "ACGTacgtNn-x,\x01\xff";
  auto partner = [](char c) {
    const std::string from = "ACGTacgt";
    const std::string to = "TGCAtgca";
    const std::size_t at = from.find(c);
    return at == std::string::npos ? c : to[at];
  };
  for (int len = 0; len <= 130; ++len) {
    std::string seq(static_cast<std::size_t>(len), 'A');
    for (char& c : seq) {
      c = alphabet[rng() % alphabet.size()];
    }
    std::string want(seq.rbegin(), seq.rend());
    for (char& c : want) {
      c = partner(c);
    }
    auto s = WithRecord(seq);
    ReverseComplement(*s);
    ASSERT_EQ(Bases(*s), want) << seq;
    EXPECT_EQ(s->SeqBuf[s->SeqLen + 1], 0);
  }
}

TEST(FindApprox, ExactSearchAgreesWithNaiveOnRepetitiveRecords) {
  // Two letters make many starts that share a motif's first and last bytes but
  // not its middle; motifs of every length up to 20, in either case.
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::string seq(static_cast<std::size_t>(rng() % 400), 'A');
    for (char& c : seq) {
      c = "ACac"[rng() % (round % 2 == 0 ? 2 : 4)];
    }
    auto s = WithRecord(seq);
    for (int q = 0; q < 20; ++q) {
      std::string motif(1 + rng() % 20, 'A');
      for (char& c : motif) {
        c = "ACac"[rng() % 4];
      }
      if (!seq.empty() && rng() % 2 == 0 && motif.size() <= seq.size()) {
        motif = seq.substr(rng() % (seq.size() - motif.size() + 1), motif.size());
      }
      const int32_t from = static_cast<int32_t>(rng() % (seq.size() + 10)) - 5;
      const int32_t till = from + static_cast<int32_t>(rng() % 420);
      int32_t want = 0;
      for (int32_t st = from; st <= till + 1 && want == 0; ++st) {
        bool same = true;
        for (std::size_t k = 0; k < motif.size() && same; ++k) {
          const int32_t p = st + static_cast<int32_t>(k);
          same = p >= 1 && p <= s->SeqLen &&
                 std::toupper(static_cast<unsigned char>(seq[static_cast<std::size_t>(p - 1)])) ==
                     std::toupper(static_cast<unsigned char>(motif[k]));
        }
        want = same ? st : 0;
      }
      ASSERT_EQ(FindApprox(*s, from, till, motif, 0), want)
          << seq << " " << motif << " " << from << ".." << till;
    }
  }
}

}  // namespace
}  // namespace norva
