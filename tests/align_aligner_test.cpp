// The aligner on synthetic germlines: calls, junctions from the conserved
// codons whatever indels lie elsewhere, ties, and alignments that agree with
// the read base by base.

#include <gtest/gtest.h>

#include <random>

#include "align/germline_aligner.h"
#include "identify/cdr3.h"
#include "support/germline_fixture.h"
#include "support/harness.h"

namespace norva {
namespace {

using align::GermlineAligner;
using align::ReadCall;

class AlignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    germ_ = test::MakeGermline(6, 5);
    Load(germ_);
  }
  void Load(const test::SyntheticGermline& g) {
    dir_ = std::make_unique<test::ScratchDir>();
    test::WriteGermline(g, dir_->Path());
    std::string error;
    ASSERT_TRUE(align::LoadGermlineSet(dir_->Path(), set_, error)) << error;
    index_ = std::make_unique<align::SeedIndex>(set_);
    aligner_ = std::make_unique<GermlineAligner>(set_, *index_);
  }
  // V from `start` to its end less `v_trim`, `n` bases, J from `j_trim` on.
  std::string Read(int v, int j, int start, int v_trim, const std::string& n, int j_trim) const {
    const std::string& vs = germ_.v[static_cast<std::size_t>(v)].seq;
    const std::string& js = germ_.j[static_cast<std::size_t>(j)].seq;
    return vs.substr(static_cast<std::size_t>(start), vs.size() - start - v_trim) + n +
           js.substr(static_cast<std::size_t>(j_trim));
  }
  static std::string Translate(const std::string& s) {
    std::string aa;
    for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
      aa += TranslateCodon(s[i], s[i + 1], s[i + 2]);
    }
    return aa;
  }

  test::SyntheticGermline germ_;
  std::unique_ptr<test::ScratchDir> dir_;
  align::GermlineSet set_;
  std::unique_ptr<align::SeedIndex> index_;
  std::unique_ptr<GermlineAligner> aligner_;
};

TEST_F(AlignerTest, CallsGenesAndTheJunctionBetweenTheConservedCodons) {
  struct Case {
    int v, j, start, v_trim;
    const char* n;
    int j_trim;
    char function;
  };
  const Case cases[] = {
      {0, 0, 0, 0, "", 0, 'P'},          // whole genes, junction of 15 + 30 bases
      {2, 3, 100, 5, "GGATCC", 4, 'P'},  // trimmed both sides
      {5, 4, 230, 8, "AC", 10, 'O'},     // a read that starts 55 bases before the Cys
      {1, 2, 40, 3, "TAG", 0, 'T'},      // a stop codon in the junction
  };
  ReadCall call;
  for (const Case& c : cases) {
    const std::string read = Read(c.v, c.j, c.start, c.v_trim, c.n, c.j_trim);
    aligner_->Align(read, call);
    SCOPED_TRACE(read);
    ASSERT_TRUE(call.v.found());
    ASSERT_TRUE(call.j.found());
    EXPECT_EQ(call.v.gene, c.v);
    EXPECT_EQ(call.j.gene, c.j);
    const int start = 285 - c.start;
    const int end = static_cast<int>(read.size()) - (62 - 27) + 2;
    EXPECT_EQ(call.junction_start, start);
    EXPECT_EQ(call.junction_end, end);
    EXPECT_EQ(call.function, c.function);
    if (c.function != 'O') {
      EXPECT_EQ(call.junction_aa,
                Translate(read.substr(static_cast<std::size_t>(start),
                                      static_cast<std::size_t>(end - start + 1))));
    }
    EXPECT_EQ(call.v.seq_start, 0);
    EXPECT_EQ(call.v.germ_start, c.start);
    EXPECT_EQ(call.j.seq_end, static_cast<int>(read.size()));
  }
}

TEST_F(AlignerTest, IndelsOutsideTheJunctionShiftNothing) {
  std::string read = Read(3, 1, 0, 3, "GATTA", 2);
  read.insert(60, "T");  // a base the germline lacks
  read.erase(200, 2);    // two it has
  ReadCall call;
  aligner_->Align(read, call);
  EXPECT_EQ(call.v.gene, 3);
  EXPECT_EQ(call.junction_start, 285 + 1 - 2);
  EXPECT_EQ(call.junction_end, static_cast<int>(read.size()) - 35 + 2);
  EXPECT_NE(call.v.ops.find('I'), std::string::npos);
  EXPECT_NE(call.v.ops.find("DD"), std::string::npos);
}

TEST_F(AlignerTest, AlignmentsAgreeWithTheReadBaseByBase) {
  std::mt19937 rng(5);
  ReadCall call;
  int called = 0;
  for (int k = 0; k < 300; ++k) {
    std::string read =
        Read(static_cast<int>(rng() % 6), static_cast<int>(rng() % 5),
             static_cast<int>(rng() % 200), static_cast<int>(rng() % 8),
             std::string("ACGTTGCA").substr(0, rng() % 8), static_cast<int>(rng() % 10));
    for (char& c : read) {
      if (rng() % 100 == 0) {
        c = "ACGT"[rng() % 4];
      }
    }
    if (rng() % 2) {
      read.insert(rng() % 150, "A");
    }
    aligner_->Align(read, call);
    for (const auto* a : {&call.v, &call.j}) {
      if (!a->found()) {
        continue;
      }
      ++called;
      const std::string& g = a == &call.v ? set_.v[static_cast<std::size_t>(a->gene)].seq
                                          : set_.j[static_cast<std::size_t>(a->gene)].seq;
      int r = a->seq_start;
      int q = a->germ_start;
      for (char op : a->ops) {
        if (op == '=' || op == 'X') {
          ASSERT_EQ(op == '=', read[static_cast<std::size_t>(r)] == g[static_cast<std::size_t>(q)])
              << read;
        }
        r += op != 'D';
        q += op != 'I';
      }
      EXPECT_EQ(r, a->seq_end);
      EXPECT_EQ(q, a->germ_end);
      EXPECT_EQ(a->score,
                align::ScoreOps(a->ops, a == &call.v ? align::kVScoring : align::kJScoring));
      // Local ends: an alignment never begins or ends on a mismatch or a gap.
      ASSERT_FALSE(a->ops.empty());
      EXPECT_EQ(a->ops.front(), '=');
      EXPECT_EQ(a->ops.back(), '=');
    }
    if (call.v.found() && call.j.found()) {
      EXPECT_LE(call.v.seq_end, call.j.seq_start);
    }
  }
  EXPECT_GT(called, 590);
}

TEST_F(AlignerTest, GenesTheReadCannotTellApartAreTies) {
  germ_.v[4].seq = germ_.v[1].seq;  // another allele, the same bases
  Load(germ_);
  ReadCall call;
  aligner_->Align(Read(1, 0, 50, 0, "GG", 0), call);
  ASSERT_EQ(call.v_ties.size(), 2u);
  EXPECT_EQ(call.v_ties[0], call.v.gene);
  EXPECT_EQ(call.v_ties[0] + call.v_ties[1], 5);
  EXPECT_EQ(call.j_ties.size(), 1u);
}

TEST_F(AlignerTest, ReadsOfNoGeneAreNotCalled) {
  std::mt19937 rng(9);
  std::string junk;
  for (int i = 0; i < 300; ++i) {
    junk += "ACGT"[rng() % 4];
  }
  const std::string cases[] = {junk, "", std::string(300, 'N'), "ACGT",
                               Read(0, 0, 0, 0, "", 0).substr(0, 150)};
  ReadCall call;
  for (const std::string& read : cases) {
    aligner_->Align(read, call);
    EXPECT_FALSE(call.j.found()) << read;
    EXPECT_EQ(call.function, 'U') << read;
    EXPECT_FALSE(call.junction_found()) << read;
    EXPECT_TRUE(call.junction_aa.empty()) << read;
  }
  // A V with no J: the junction's start is known, its end is not.
  aligner_->Align(Read(0, 0, 0, 0, "", 0).substr(0, 300), call);
  EXPECT_TRUE(call.v.found());
  EXPECT_EQ(call.junction_start, 285);
  EXPECT_EQ(call.junction_end, -1);
}

// Threads each get their own aligner and batches come in any order, so a
// read's call must not depend on the reads an aligner saw before it.
TEST_F(AlignerTest, ACallDependsOnTheReadAlone) {
  std::vector<std::string> reads;
  for (int k = 0; k < 30; ++k) {
    reads.push_back(Read(k % 6, k % 5, 7 * k, k % 7, std::string("GATC").substr(0, k % 4), k % 9));
  }
  reads.push_back(std::string(2000, 'A'));  // a long read that grows every buffer
  auto describe = [](const ReadCall& c) {
    return std::to_string(c.v.gene) + c.v.ops + std::to_string(c.j.gene) + c.j.ops +
           std::to_string(c.junction_start) + std::to_string(c.junction_end) + c.function +
           c.junction_aa;
  };
  std::vector<std::string> fresh;
  for (const auto& r : reads) {
    GermlineAligner one(set_, *index_);
    ReadCall call;
    one.Align(r, call);
    fresh.push_back(describe(call));
  }
  ReadCall call;
  for (std::size_t k = reads.size(); k-- > 0;) {
    aligner_->Align(reads[k], call);
    EXPECT_EQ(describe(call), fresh[k]) << k;
  }
}

TEST_F(AlignerTest, LowerCaseBasesAreBases) {
  std::string read = Read(2, 2, 10, 0, "CC", 0);
  for (char& c : read) {
    c = static_cast<char>(c - 'A' + 'a');
  }
  ReadCall call;
  aligner_->Align(read, call);
  EXPECT_EQ(call.v.gene, 2);
  EXPECT_EQ(call.j.gene, 2);
  EXPECT_EQ(call.function, 'O');
}

}  // namespace
}  // namespace norva
