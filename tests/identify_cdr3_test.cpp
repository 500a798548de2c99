// The CDR3 ends, the frame test and the translation.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "identify/cdr3.h"
#include "identify/identify_batch.h"

namespace norva {
namespace {

// kCysAlt differs from kCys in bases 3 and 5, so a search that allows one mismatch cannot take one
// for the other.
constexpr const char* kCys = "TATTACTG";
constexpr const char* kCysOneOff = "TATTCCTG";
constexpr const char* kCysAlt = "TACTTCTG";
constexpr const char* kFgxg = "TTCGGAAAA";
constexpr const char* kFgxgOneOff = "TTCGGTAAA";

// Holds one V entry, one J entry and a record, enough to call the end searches without locating
// the genes first. Table entry 0 is index 1 in the results.
struct Rig {
  explicit Rig(const char* cys_alt = "NULL") : s(std::make_unique<RunState>()) {
    VEntry& v = s->VTable[0];
    v.VName = "03AV09";
    v.VMotif = "GCTGTGTACTAC";
    v.Cdr3StartMotif = kCys;
    v.Cdr3StartAltMotif = cys_alt;
    v.Cdr3StartOffset = 7;
    s->VCount = 1;
    JEntry& j = s->JTable[0];
    j.JName = "01AJ17";
    j.JMotif = "GGCACCAAACTCA";
    j.Cdr3EndMotif = kFgxg;
    s->JCount = 1;
  }
  // Lays the texts over n fill bases in the order given, so a later text overwrites an earlier one
  // where they overlap. Positions count from 1.
  void Record(int n, std::vector<std::pair<int, std::string>> placed, char fill = 'N') {
    std::string bases(static_cast<std::size_t>(n), fill);
    for (auto& [pos, text] : placed) {
      bases.replace(static_cast<std::size_t>(pos - 1), text.size(), text);
    }
    // A text placed near the end makes replace lengthen the string; this cuts it back to n bases.
    bases.resize(static_cast<std::size_t>(n), fill);
    // Reset takes the length of the record before, so it has to run before SeqLen is changed.
    s->SeqBuf.Reset(s->SeqLen);
    s->SeqBuf.Put(1, bases.data(), n);
    s->SeqLen = n;
  }
  // The cysteine end for a V at VRef, with both searches (they must agree).
  RecordResults Cys(int32_t vref) {
    // The V result is filled in by hand, so FindCysteineEnd runs without a V search. Each
    // GeneSearch has to load the record now in SeqBuf first.
    RecordResults out[2];
    for (int i = 0; i < 2; ++i) {
      GeneSearch g(*s, i == 0 ? GeneSearch::Kind::kIndexed : GeneSearch::Kind::kPlain);
      g.LoadRecord(*s);
      out[i].VFound = true;
      out[i].VIndex = 1;
      out[i].VRef = vref;
      FindCysteineEnd(*s, g, out[i]);
    }
    EXPECT_EQ(out[0].Cdr3Start, out[1].Cdr3Start);
    return out[0];
  }
  RecordResults JEnd(int32_t jref) {
    RecordResults out[2];
    for (int i = 0; i < 2; ++i) {
      GeneSearch g(*s, i == 0 ? GeneSearch::Kind::kIndexed : GeneSearch::Kind::kPlain);
      g.LoadRecord(*s);
      out[i].JFound = true;
      out[i].JIndex = 1;
      out[i].JRef = jref;
      FindJEnd(*s, g, out[i]);
    }
    EXPECT_EQ(out[0].Cdr3End, out[1].Cdr3End);
    return out[0];
  }
  std::unique_ptr<RunState> s;
};

// VRef 107 with offset 7: F = 101.
constexpr int32_t kVRef = 107;
// A hit at p gives the start p + offset - 1, so F = 107 - 7 + 1 = 101 gives 101 + 6 = 107, which
// is VRef itself.
constexpr int kF = 101;

// The cases bracket two windows: F to F + 5 with one mismatch allowed, and F - 2 to F + 7 for
// exact hits. An exact motif at F + 7 = 108 gives start 114; at 109 it is not found. In the NULL
// case the record holds those letters at F, so a search for the alternative's text would hit.
TEST(CysteineEnd, Windows) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> placed;
    int32_t start;  // 0: not found
  } cases[] = {
      {"exact at F", {{kF, kCys}}, kVRef},
      {"one mismatch at F", {{kF, kCysOneOff}}, kVRef},
      {"one mismatch at F + 5", {{kF + 5, kCysOneOff}}, kVRef + 5},
      {"one mismatch at F + 6 is not enough", {{kF + 6, kCysOneOff}}, 0},
      {"exact at F + 6", {{kF + 6, kCys}}, kVRef + 6},
      {"exact at F + 7", {{kF + 7, kCys}}, kVRef + 7},
      {"exact at F + 8 is too far", {{kF + 8, kCys}}, 0},
      {"exact at F - 1", {{kF - 1, kCys}}, kVRef - 1},
      {"exact at F - 2", {{kF - 2, kCys}}, kVRef - 2},
      {"exact at F - 3 is too far", {{kF - 3, kCys}}, 0},
      {"one mismatch at F - 1 is not enough", {{kF - 1, kCysOneOff}}, 0},
      {"the near window first, even with a mismatch",
       {{kF - 2, kCys}, {kF + 4, kCysOneOff}},
       kVRef + 4},
      {"NULL is no alternative motif", {{kF, "NULLNULL"}}, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Record(300, c.placed);
    RecordResults r = rig.Cys(kVRef);
    EXPECT_EQ(r.CysFound, c.start != 0) << c.name;
    EXPECT_EQ(r.Cdr3Start, c.start) << c.name;
  }
}

TEST(CysteineEnd, AlternativeMotif) {
  {
    // The alternative near F, with a mismatch, wins over an exact main motif at F - 2.
    Rig rig(kCysAlt);
    // The two texts share position 106, where both have G, so the main motif at 99 stays exact.
    // GACTTCTG differs from the alternative in its first base alone, and its hit at 106 gives 106
    // + 6 = 112.
    rig.Record(300, {{kF - 2, kCys}, {kF + 5, "GACTTCTG"}});
    EXPECT_EQ(rig.Cys(kVRef).Cdr3Start, kVRef + 5);
  }
  {
    Rig rig(kCysAlt);
    rig.Record(300, {{kF - 2, kCysAlt}});
    EXPECT_EQ(rig.Cys(kVRef).Cdr3Start, kVRef - 2);
  }
}

TEST(CysteineEnd, PositionBeyondTheNumberFieldIsNotFound) {
  // A record of more than 9999 bases: a start at 10050 would not fit the header.
  Rig rig;
  // For VRef 10050 the motif at 10044 lies exactly at F, so only the five digits of the start rule
  // it out. The one at 9000 gives 9006, which fits.
  rig.Record(10100, {{10044, kCys}, {9000, kCys}});
  RecordResults r = rig.Cys(10050);
  EXPECT_FALSE(r.CysFound);
  EXPECT_EQ(r.Cdr3Start, 0);
  r = rig.Cys(9006);
  EXPECT_TRUE(r.CysFound);
  EXPECT_EQ(r.Cdr3Start, 9006);
}

// JRef 209: E = 201.
constexpr int32_t kJRef = 209;
// The end is the last of the motif's nine bases, hit + 8, so E = 209 - 8 = 201.
constexpr int kE = 201;

// Unlike the cysteine end, a mismatch is accepted in each of the three searches. They cover E to E
// + 9, then E - 1, then E + 10, so with hits at 200 and 210 the one at 210 wins and the end is
// 218.
TEST(JEnd, Windows) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> placed;
    int32_t end;
  } cases[] = {
      {"exact at E", {{kE, kFgxg}}, kJRef},
      {"one mismatch at E + 9", {{kE + 9, kFgxgOneOff}}, kJRef + 9},
      {"one mismatch at E - 1, by the second search", {{kE - 1, kFgxgOneOff}}, kJRef - 1},
      {"E + 10, by the third search", {{kE + 10, kFgxgOneOff}}, kJRef + 10},
      {"E + 11 is too far", {{kE + 11, kFgxg}}, 0},
      {"E - 2 is too far", {{kE - 2, kFgxg}}, 0},
      {"the leftmost in E..E+9 before E - 1", {{kE - 1, kFgxg}, {kE + 9, kFgxgOneOff}}, kJRef + 9},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Record(300, c.placed, 'C');
    RecordResults r = rig.JEnd(kJRef);
    EXPECT_EQ(r.FgxgFound, c.end != 0) << c.name;
    EXPECT_EQ(r.Cdr3End, c.end) << c.name;
  }
}

TEST(JEnd, HitRunningPastTheRecord) {
  // Eight of nine bases in the record: one mismatch, and the end lies past SeqLen.
  Rig rig;
  rig.Record(208, {{201, "TTCGGAAA"}}, 'C');
  RecordResults r = rig.JEnd(kJRef);
  EXPECT_EQ(r.Cdr3End, 209);
}

// The frame is judged on at most 255 bases: 103 to 400 is 298 bases, one more than a multiple of
// 3, yet it counts as in frame because 255 = 3 * 85.
TEST(FrameTest, Cases) {
  struct Case {
    const char* name;
    int32_t start;
    int32_t end;
    bool in_frame;
    const char* text;
    bool stop;
  } cases[] = {
      {"45 bases", 121, 165, true, "QQQQQQQQQQQQQQQ", false},
      {"46 bases: out of frame, no translation", 121, 166, false, "", false},
      {"end before start: empty, in frame, one codon", 130, 120, true, "Q", false},
      {"a stop codon", 100, 105, true, "*Q", true},
      {"more than 255 bases: judged by 255", 103, 400, true, nullptr, false},
      {"before the record: no base, no 0 byte", -2, 6, true, ".*Q", true},
      {"past the record", 496, 504, true, "Q..", false},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::string bases;
    // CAG codons begin at 1, 4, 7 and so on, and each start in the cases falls on such a boundary.
    // The 501 bases made here are cut to 500, so the codon at 499 lacks its last base.
    for (int i = 0; i < 500; i += 3) {
      bases += "CAG";
    }
    bases.resize(500);
    // Replace counts from 0, so the stop codons lie at 100 to 102 and at 1 to 3.
    bases.replace(99, 3, "TAA");
    bases.replace(0, 3, "TAG");
    auto& s = *rig.s;
    s.SeqBuf.Put(1, bases.data(), 500);
    s.SeqLen = 500;
    RecordResults r;
    r.CysFound = r.FgxgFound = true;
    r.Cdr3Start = c.start;
    r.Cdr3End = c.end;
    TestFrame(s, r);
    EXPECT_EQ(r.InFrame, c.in_frame) << c.name;
    EXPECT_EQ(r.HasStop, c.stop) << c.name;
    if (c.text != nullptr) {
      EXPECT_EQ(r.ResultText.View(), c.text) << c.name;
    } else {
      // The limit of 255 bases does not shorten the translation: codons begin at 103, 106 and so
      // on up to 400, which makes 100 letters.
      EXPECT_EQ(r.ResultText.size(), 100u) << c.name;
    }
    EXPECT_EQ(r.ResultText.View().find('\0'), std::string_view::npos) << c.name;
  }
}

// Whole records: a V motif at 250 whose offset puts VRef at `vref`, the
// cysteine motif at `cys` (start = cys + 6), the FGXG motif at 362 (end 370)
// and the J motif at 385 (offset 15, JRef 370).
TEST(IdentifyRecord, EndBeforeStartIsNoCdr3) {
  // In the first case VRef is 250 + 61 = 311, and 311 to 370 is 60 bases: 17 codons with an N,
  // each giving a dot, then TTC GGA AAA for FGK. An offset of 60 makes it 61 bases, out of frame.
  struct Case {
    const char* name;
    int16_t v_offset;
    int cys;
    const char* fields;  // code, start, end and result text
    // With the start behind the end the code is U although both motifs are in the record, so none
    // of these four counters moves.
    int32_t productive, out_of_frame, no_cys, no_fgxg;
  } cases[] = {
      {"in frame", 61, 305, "|P| 311| 370|.................FGK", 1, 0, 0, 0},
      {"out of frame", 60, 304, "|O| 310| 370|CDR3 out of frame", 0, 1, 0, 0},
      {"end before start", 127, 371, "|U| 377| 370|Ends of CDR3 not found", 0, 0, 0, 0},
      {"end well before start", 128, 372, "|U| 378| 370|Ends of CDR3 not found", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    RunState& s = *rig.s;
    s.VSearchSpan = 180;
    s.JSearchSpan = 37;
    s.HeaderTemplate = kHeaderTemplate;
    s.OriginName = "C57BL/6 ";
    s.VTable[0].VMotifOffset = c.v_offset;
    s.JTable[0].JMotifOffset = 15;
    rig.Record(400, {{250, "GCTGTGTACTAC"}, {c.cys, kCys}, {362, kFgxg}, {385, "GGCACCAAACTCA"}});
    for (const auto kind : {GeneSearch::Kind::kIndexed, GeneSearch::Kind::kPlain}) {
      // IdentifyRecord writes its result into CurHeader, so the second search kind needs the clean
      // header again.
      s.CurHeader = ">RUN0100000001 |mouse   |No V      |No J    |-|0   |0   |";
      GeneSearch g(s, kind);
      RecordResults r;
      IdentifyCounters n;
      IdentifyRecord(s, g, r, n);
      EXPECT_NE(s.CurHeader.View().find(c.fields), std::string_view::npos)
          << c.name << ": " << s.CurHeader.View();
      EXPECT_EQ(n.ProductiveCount, c.productive) << c.name;
      EXPECT_EQ(n.OutOfFrameCount, c.out_of_frame) << c.name;
      EXPECT_EQ(n.TermCodonCount, 0) << c.name;
      EXPECT_EQ(n.NoCysCount, c.no_cys) << c.name;
      EXPECT_EQ(n.NoFgxgCount, c.no_fgxg) << c.name;
      EXPECT_EQ(n.NoVCount + n.NoJCount, 0) << c.name;
    }
  }
}

TEST(TranslateRange, CutAt255Letters) {
  Rig rig;
  std::string bases(1000, 'G');
  rig.s->SeqBuf.Put(1, bases.data(), 1000);
  rig.s->SeqLen = 1000;
  ShortString<255> out;
  TranslateRange(*rig.s, 1, 1000, out);
  EXPECT_EQ(out.View(), std::string(255, 'G'));
  TranslateRange(*rig.s, 10, 5, out);
  EXPECT_EQ(out.View(), "G") << "at least one codon";
}

TEST(TranslateRange, PositionsOutsideTheBufferReadAsFiller) {
  // Codons read in place and codons that reach past either end of the buffer
  // (whose positions read as the 0 filler) translate alike.
  Rig rig;
  std::string bases(700, 'C');
  // Steps of 7 put the changed bases in each of the three codon positions in turn.
  for (std::size_t i = 0; i < bases.size(); i += 7) {
    bases[i] = "AGTN"[i % 4];
  }
  rig.s->SeqBuf.Put(1, bases.data(), static_cast<int32_t>(bases.size()));
  rig.s->SeqLen = static_cast<int32_t>(bases.size());
  const int32_t cap = rig.s->SeqBuf.Capacity();
  const struct {
    int32_t first;
    int32_t last;
  } ranges[] = {{1, 9}, {4, 700}, {cap - 9, cap - 1}, {cap - 8, cap + 4}, {cap - 2, cap}, {-2, 6},
                {0, 2}, {9, 5},   {cap + 3, cap + 9}};
  for (const auto& r : ranges) {
    std::string want;
    int64_t k = r.first;
    // The body runs before the test, so a range such as 9 to 5 still expects one codon.
    do {
      const auto p = static_cast<int32_t>(k);
      want += TranslateCodon(static_cast<char>(rig.s->SeqBuf[p]),
                             static_cast<char>(rig.s->SeqBuf[p + 1]),
                             static_cast<char>(rig.s->SeqBuf[p + 2]));
      k += 3;
    } while (k <= r.last && want.size() < 255);
    ShortString<255> out;
    TranslateRange(*rig.s, r.first, r.last, out);
    EXPECT_EQ(out.View(), want) << r.first << ".." << r.last << " of a buffer of " << cap;
  }
}

TEST(TranslateCodon, WholeTable) {
  // First two bases, then the amino acid for a third base of A G R C T Y and
  // "other" (N).
  const char* rows[] = {"AA KKKNNN.", "AG RRRSSS.", "AT IM.III.", "AC TTTTTTT",
                        "GA EEEDDD.", "GG GGGGGGG", "GT VVVVVVV", "GC AAAAAAA",
                        "TA ***YYY.", "TG *W.CCC.", "TT LLLFFF.", "TC SSSSSSS",
                        "CA QQQHHH.", "CG RRRRRRR", "CT LLLLLLL", "CC PPPPPPP"};
  const char third[] = {'A', 'G', 'R', 'C', 'T', 'Y', 'N'};
  auto lower = [](char c) { return static_cast<char>(c | 0x20); };
  for (const char* row : rows) {
    for (int k = 0; k < 7; ++k) {
      EXPECT_EQ(TranslateCodon(row[0], row[1], third[k]), row[3 + k])
          << row[0] << row[1] << third[k];
      // Lower-case bases are the same bases.
      EXPECT_EQ(TranslateCodon(lower(row[0]), lower(row[1]), lower(third[k])), row[3 + k])
          << lower(row[0]) << lower(row[1]) << lower(third[k]);
    }
    // Every other third character acts as N.
    for (char other : {'-', '\0', 'X', 'x'}) {
      EXPECT_EQ(TranslateCodon(row[0], row[1], other), row[9]) << row[0] << row[1] << other;
    }
  }
  // A dash matters only as the first base: -AC gives a dash, while A-G gives a dot.
  struct Case {
    const char* codon;
    char aa;
  } cases[] = {{"ATR", '.'}, {"TGR", '.'},    {"NAC", '.'},   {"TAR", '*'}, {"TGA", '*'},
               {"GCN", 'A'}, {"-AC", '-'},    {"-\0\0", '-'}, {"aCG", 'T'}, {"AcG", 'T'},
               {"A-G", '.'}, {"\0\0\0", '.'}, {"ACG", 'T'},   {"TGG", 'W'}, {"tgg", 'W'},
               {"taa", '*'}, {"-ac", '-'},    {"nac", '.'}};
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateCodon(c.codon[0], c.codon[1], c.codon[2]), c.aa) << c.codon;
  }
}

}  // namespace
}  // namespace norva
