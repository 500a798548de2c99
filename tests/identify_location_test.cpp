// J and V location and subfamily recognition on records built base by base.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "identify/gene_location.h"

namespace norva {
namespace {

struct SubRow {
  const char* suffix;
  const char* m1;
  const char* m2;
};

struct Tables {
  Tables() : s(std::make_unique<RunState>()) {
    s->VSearchSpan = 180;
    s->JSearchSpan = 37;
  }
  void AddJ(const char* name, const char* motif, int16_t off, const char* alt = "NULL",
            int16_t alt_off = 0, const char* end = "TTCGGAAAA") {
    JEntry& e = s->JTable[static_cast<std::size_t>(s->JCount++)];
    e.JName = name;
    e.JMotif = motif;
    e.JMotifOffset = off;
    e.JAltMotif = alt;
    e.JAltMotifOffset = alt_off;
    e.Cdr3EndMotif = end;
    s->JLoaded = true;
  }
  void AddV(const char* name, const char* motif, int16_t off, const char* alt = "NULL",
            int16_t alt_off = 0, std::vector<SubRow> rows = {}) {
    VEntry& e = s->VTable[static_cast<std::size_t>(s->VCount++)];
    e.VName = name;
    e.VMotif = motif;
    e.VMotifOffset = off;
    e.VAltMotif = alt;
    e.VAltMotifOffset = alt_off;
    e.Cdr3StartMotif = "TATTACTG";
    e.Cdr3StartAltMotif = "NULL";
    e.Cdr3StartOffset = 7;
    e.SubfamilyCount = static_cast<int16_t>(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
      e.SubfamilySuffix[k] = rows[k].suffix;
      e.SubfamilyMotif1[k] = rows[k].m1;
      e.SubfamilyMotif2[k] = rows[k].m2;
    }
    s->VLoaded = true;
  }
  // A record of `n` N bases with motifs placed at 1-based positions.
  void Record(int n, std::vector<std::pair<int, std::string>> placed) {
    std::string bases(static_cast<std::size_t>(n), 'N');
    for (auto& [pos, text] : placed) {
      for (std::size_t k = 0; k < text.size(); ++k) {
        const long at = pos - 1 + static_cast<long>(k);
        if (at >= 0 && at < n) {
          bases[static_cast<std::size_t>(at)] = text[k];
        }
      }
    }
    s->SeqBuf.Reset(s->SeqLen);
    s->SeqBuf.Put(1, bases.data(), n);
    s->SeqLen = n;
  }
  // Runs J then V (then subfamily) location with both searches, which must agree.
  RecordResults Locate() {
    RecordResults out[2];
    const GeneSearch::Kind kinds[2] = {GeneSearch::Kind::kIndexed, GeneSearch::Kind::kPlain};
    for (int i = 0; i < 2; ++i) {
      auto g = std::make_unique<GeneSearch>(*s, kinds[i]);
      g->LoadRecord(*s);
      RecordResults& r = out[i];
      r.Reset();
      LocateJ(*s, *g, r);
      LocateV(*s, *g, r);
      if (r.VFound) {
        RecogniseSubfamily(*s, *g, r);
      }
    }
    EXPECT_EQ(out[0].JIndex, out[1].JIndex);
    EXPECT_EQ(out[0].JRef, out[1].JRef);
    EXPECT_EQ(out[0].VIndex, out[1].VIndex);
    EXPECT_EQ(out[0].VRef, out[1].VRef);
    EXPECT_EQ(out[0].VLabel.View(), out[1].VLabel.View());
    return out[0];
  }
  std::unique_ptr<RunState> s;
};

constexpr const char* kJ1 = "GGCACCAAACTCA";  // 13 bases
constexpr const char* kJ1OneOff = "GGCACCTAACTCA";
constexpr const char* kJ2 = "CAGGGAAACAAGC";
constexpr const char* kV1 = "GCTGTGTACTAC";  // 12 bases
constexpr const char* kV2 = "CAGCCTGGAGAC";

TEST(JLocation, Window) {
  struct Case {
    int at;
    bool found;
  } cases[] = {{360, true}, {359, false}, {388, true}, {400, false}, {401, false}};
  for (const Case& c : cases) {
    Tables t;
    t.AddJ("01AJ17", kJ1, 0);
    // With one mismatch, a motif at 389 (12 bases in the record) would still hit.
    t.Record(400, {{c.at, kJ1}});
    RecordResults r = t.Locate();
    EXPECT_EQ(r.JFound, c.found) << "J motif at " << c.at;
    if (c.found) {
      EXPECT_EQ(r.JRef, c.at);
    }
  }
  // 12 of 13 bases inside the record, at 389: one mismatch, found; 390 is not.
  for (int at : {389, 390}) {
    Tables t;
    t.AddJ("01AJ17", kJ1, 0);
    t.Record(400, {{at, kJ1}});
    EXPECT_EQ(t.Locate().JFound, at == 389) << at;
  }
}

TEST(JLocation, OffsetsLabelsAndTableOrder) {
  {
    Tables t;
    t.AddJ("01AJ17", kJ1, 5);
    t.Record(400, {{370, kJ1}});
    RecordResults r = t.Locate();
    EXPECT_TRUE(r.JFound);
    EXPECT_EQ(r.JRef, 365) << "the J offset is subtracted";
    EXPECT_EQ(r.JLabel.View(), "01AJ17");
    EXPECT_EQ(r.JIndex, 1);
  }
  {
    // The earlier entry wins with a mismatch over a later exact hit.
    Tables t;
    t.AddJ("01AJ02", kJ2, 0);
    t.AddJ("02AJ17", kJ1, 0);
    t.AddJ("03AJ18", kJ1, 0);
    t.Record(400, {{365, kJ1}, {375, "CAGGGAAAGAAGC"}});
    RecordResults r = t.Locate();
    EXPECT_EQ(r.JIndex, 1);
    EXPECT_EQ(r.JRef, 375);
  }
  {
    // An exact alternative loses to any main motif with one mismatch.
    Tables t;
    t.AddJ("01AJ02", kJ2, 0, kJ1, 0);
    t.AddJ("02AJ17", kJ1OneOff, 3, "NULL", 0);
    t.Record(400, {{370, kJ1}});
    RecordResults r = t.Locate();
    EXPECT_EQ(r.JIndex, 2);
    EXPECT_EQ(r.JRef, 367);
  }
  {
    // Only when no main motif hits is the alternative tried, exactly.
    Tables t;
    t.AddJ("01AJ02", kJ2, 0, kJ1, -2);
    t.Record(400, {{370, kJ1}});
    RecordResults r = t.Locate();
    EXPECT_EQ(r.JIndex, 1);
    EXPECT_EQ(r.JRef, 372) << "the alternative's offset";
    t.Record(400, {{370, kJ1OneOff}});
    EXPECT_FALSE(t.Locate().JFound) << "the alternative must match exactly";
  }
}

TEST(JLocation, ShortRecordsAndMissingMotifs) {
  {
    // A record shorter than 41 bases: the window begins before base 1.
    Tables t;
    t.AddJ("01AJ17", kJ1, 0);
    t.Record(30, {{1, kJ1}});
    EXPECT_EQ(t.Locate().JRef, 1);
    // The first 12 bases only: the first hit starts at 0, which reads as not found.
    t.Record(30, {{0, kJ1}});
    EXPECT_FALSE(t.Locate().JFound);
  }
  {
    // A NULL main motif is not searched; the next entry is.
    Tables t;
    t.AddJ("01AJ00", "NULL", 0);
    t.AddJ("02AJ17", kJ1, 0);
    t.Record(400, {{370, kJ1}});
    EXPECT_EQ(t.Locate().JIndex, 2);
  }
}

TEST(VLocation, WindowBoundedByJ) {
  struct Case {
    int v_at;
    bool found;
  } cases[] = {{220, false}, {221, true}, {301, true}, {302, false}};
  for (const Case& c : cases) {
    Tables t;
    t.AddJ("01AJ17", kJ1, 70);  // hit at 370: JRef 300
    t.AddV("03AV09", kV1, 10);
    t.Record(400, {{370, kJ1}, {c.v_at, kV1}});
    RecordResults r = t.Locate();
    ASSERT_EQ(r.JRef, 300);
    EXPECT_EQ(r.VFound, c.found) << "V motif at " << c.v_at;
    if (c.found) {
      EXPECT_EQ(r.VRef, c.v_at + 10) << "the V offset is added";
    }
  }
  // Without a J, the window runs to the end of the record.
  Tables t;
  t.AddV("03AV09", kV1, 10);
  t.Record(400, {{389, kV1}});
  RecordResults r = t.Locate();
  EXPECT_FALSE(r.JFound);
  EXPECT_EQ(r.VRef, 399);
}

TEST(VLocation, PassesAndOrder) {
  Tables t;
  t.AddV("01AV01", kV2, 0, "NULL", 0);
  t.AddV("02AV02", "NULL", 0, kV1, 0);
  t.AddV("03AV03", kV1, 4, kV2, -3);
  t.Record(400, {{300, kV1}});
  RecordResults r = t.Locate();
  EXPECT_EQ(r.VIndex, 3) << "NULL is no motif; main motifs before alternatives";
  EXPECT_EQ(r.VRef, 304);
  t.Record(400, {{300, "GCTGTGTACTAA"}});
  EXPECT_FALSE(t.Locate().VFound) << "V motifs match exactly";
  // Only the alternatives hit: the first entry whose alternative does.
  Tables t2;
  t2.AddV("01AV01", "AAAAAAAAAAAA", 0, kV2, -3);
  t2.AddV("02AV02", "CCCCCCCCCCCC", 0, kV1, 0);
  t2.Record(400, {{300, kV1}, {320, kV2}});
  r = t2.Locate();
  EXPECT_EQ(r.VIndex, 1);
  EXPECT_EQ(r.VRef, 317);
}

// Only NULL means no motif. An empty motif is searched, and the search gives
// its window's first start: a hit there, unless that start is 0.
TEST(GeneLocation, EmptyMotifsAreSearched) {
  struct Case {
    const char* name;
    int length;
    const char* v_main;
    const char* v_alt;
    const char* j_main;
    int v_index;
    int32_t v_ref;
    int j_index;
    int32_t j_ref;
  } cases[] = {
      // J window from 400 - 40 = 360, V window from 400 - 180 + 1 = 221.
      {"NULL main and alternative: the next entry", 400, "NULL", "NULL", "NULL", 2, 300, 0, 0},
      {"empty V motif hits at the window's start", 400, "", "NULL", "NULL", 1, 221 + 5, 0, 0},
      {"empty alternative waits for the main pass", 400, kV2, "", "NULL", 2, 300, 0, 0},
      {"empty J motif hits at the window's start", 400, "NULL", "NULL", "", 2, 300, 1, 360 - 2},
      {"a window starting before the record: a negative hit", 30, "", "NULL", "", 1, -149 + 5, 1,
       -10 - 2},
      {"a window starting at 0 reads as not found", 40, "NULL", "NULL", "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Tables t;
    t.AddJ("01AJ17", c.j_main, 2);
    t.AddV("01AV01", c.v_main, 5, c.v_alt, 7);
    // The second entry's main motif lies at 300.
    t.AddV("02AV02", kV1, 0);
    t.Record(c.length, {{300, kV1}});
    RecordResults r = t.Locate();
    EXPECT_EQ(r.VIndex, c.v_index) << c.name;
    EXPECT_EQ(r.VRef, c.v_ref) << c.name;
    EXPECT_EQ(r.JIndex, c.j_index) << c.name;
    EXPECT_EQ(r.JRef, c.j_ref) << c.name;
  }
}

TEST(Subfamily, Labels) {
  struct Case {
    const char* name;
    const char* vname;
    std::vector<SubRow> rows;
    std::vector<std::pair<int, std::string>> placed;  // besides the V motif at 280
    const char* label;
  } cases[] = {
      {"no rows: name and four spaces", "03AV09", {}, {}, "03AV09    "},
      {"a short name gets only four spaces", "AV9", {}, {}, "AV9    "},
      {"a long name is cut", "03AV09ABCD", {}, {}, "03AV09ABCD"},
      {"NULL first motif: recognised without a search, later rows never tried",
       "03AV09",
       {{"a", "NULL", "NULL"}, {"b", "TTTT", "NULL"}},
       {{10, "TTTT"}},
       "03AV09a   "},
      {"first motif found, second NULL",
       "03AV09",
       {{"b", "GGGATC", "NULL"}},
       {{10, "GGGATC"}},
       "03AV09b   "},
      {"second motif must be found too",
       "03AV09",
       {{"b", "GGGATC", "CCCTAG"}, {"c", "GGGATC", "NULL"}},
       {{10, "GGGATC"}},
       "03AV09c   "},
      {"both found",
       "03AV09",
       {{"bb", "GGGATC", "CCCTAG"}},
       {{10, "GGGATC"}, {40, "CCCTAG"}},
       "03AV09bb  "},
      {"a motif starting at VRef + 1 counts",
       "03AV09",
       {{"x", "GGGATC", "NULL"}},
       {{311, "GGGATC"}},
       "03AV09x   "},
      {"one starting after VRef + 1 does not",
       "03AV09",
       {{"x", "GGGATC", "NULL"}},
       {{312, "GGGATC"}},
       "03AV09    "},
      {"the suffix is cut to 10", "03AV09abc", {{"wxyz", "NULL", "NULL"}}, {}, "03AV09abcw"},
  };
  for (const Case& c : cases) {
    Tables t;
    t.AddV(c.vname, kV1, 30, "NULL", 0, c.rows);
    auto placed = c.placed;
    placed.emplace_back(280, kV1);
    t.Record(400, placed);
    RecordResults r = t.Locate();
    ASSERT_TRUE(r.VFound) << c.name;
    ASSERT_EQ(r.VRef, 310);
    EXPECT_EQ(r.VLabel.View(), c.label) << c.name;
  }
}

}  // namespace
}  // namespace norva
