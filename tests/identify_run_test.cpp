// Menu option 2 through its dialogs, the record loop, the counters and the
// fast search against the plain one on whole records.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "identify/annotated_header.h"
#include "identify/identification_run.h"
#include "identify/identify_batch.h"
#include "shell/fasta.h"
#include "shell/run_state.h"
#include "support/harness.h"

namespace norva {
namespace {

// A rig at C:\WORK with the fixture databases and input, as after start-up.
struct IdentifyRig {
  IdentifyRig() : rig("WORK") {
    rig.dir.Write("WORK/TEST.VDB", test::Fixture("identify/TEST.VDB"));
    rig.dir.Write("WORK/TEST.JDB", test::Fixture("identify/TEST.JDB"));
    rig.dir.Write("WORK/IN.FA", test::Fixture("identify/IN.FA"));
    RunState& s = *rig.s;
    s.HeaderTemplate = kHeaderTemplate;
    s.WorkDir = "C:\\WORK\\";
    s.VSearchSpan = 180;
    s.JSearchSpan = 37;
  }
  // Keys up to the input file: the start screen, the two database loaders
  // (each a prompt and a pick), the input prompt, the directory, the file.
  void KeysToInput() {
    rig.keys.Enter();                  // start screen
    rig.keys.Enter().Enter();          // V database
    rig.keys.Enter().Enter();          // J database
    rig.keys.Enter().Enter().Enter();  // prompt, This.Dir.OK, IN.FA
  }
  void Run() { RunIdentification(*rig.m, *rig.s); }
  std::string ScreenText() const { return rig.Screen(); }
  test::Rig rig;
};

TEST(IdentificationRun, ThroughTheDialogsByteForByte) {
  IdentifyRig t;
  t.KeysToInput();
  t.rig.keys.Enter().Enter();     // output prompt, This.Dir.OK
  t.rig.keys.Type("out\n");       // a typed name: OUT.FA
  t.rig.keys.Type("2C57BL/6\n");  // the Origin
  t.rig.keys.Enter();             // summary
  t.Run();
  EXPECT_TRUE(t.rig.keys.ScriptEmpty());
  EXPECT_EQ(t.rig.dir.Read("WORK/OUT.FA"), test::Fixture("identify/EXPECTED.FA"));
  EXPECT_EQ(t.rig.dir.Read("WORK/IN.FA"), test::Fixture("identify/IN.FA"))
      << "the input is untouched";
  EXPECT_EQ(t.rig.s->OriginName.View(), "C57BL/6 ");
  EXPECT_EQ(t.rig.s->OutputName.View(), "OUT.FA");
  EXPECT_FALSE(t.rig.s->InFile.IsOpen());
  EXPECT_FALSE(t.rig.s->OutFile.IsOpen());
}

TEST(IdentificationRun, SummaryScreen) {
  IdentifyRig t;
  t.KeysToInput();
  t.rig.keys.Enter().Enter().Type("out\n").Type("1");
  // Stop at the summary's key to read the screen.
  EXPECT_THROW(t.Run(), ScriptExhausted);
  const std::string screen = t.ScreenText();
  const char* lines[] = {
      "Identifying V, J and CDR3. This can take several minutes!",
      "Be Patient...",
      "Finished the analysis of 12 sequences.",
      "      Productive :      5",
      "    Unproductive :      7",
      "      No V found :      2",
      "      No J found :      2",
      " V Cys not found :      1",
      "J FGXG not found :      1",
      "    Out of Frame :      1",
      "     Term. Codon :      1",
      "Your processed data are in file :OUT.FA",
      "Press <ENTER> to continue",
  };
  for (const char* line : lines) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  // Fewer than 1000 records: no figure after the progress label.
  EXPECT_NE(screen.find("No. of sequences analyzed :\n"), std::string::npos) << screen;
  // Both files are complete and closed when the summary shows.
  EXPECT_TRUE(t.rig.dir.Exists("WORK/OUT.FA"));
  EXPECT_FALSE(t.rig.s->OutFile.IsOpen());
}

TEST(IdentificationRun, StartScreenAndEarlyReturns) {
  {
    // Other keys repeat the prompt; Esc returns before anything is opened.
    IdentifyRig t;
    t.rig.keys.Type("xq").Esc();
    t.Run();
    const std::string screen = t.ScreenText();
    EXPECT_NE(screen.find("MUST BE + STRAND AND STRIPPED OF MID AND C SEQUENCES FIRST!"),
              std::string::npos);
    std::size_t n = 0;
    for (std::size_t at = 0;
         (at = screen.find("Press <ENTER> to Continue or <ESC> to Return to the Main Menu", at)) !=
         std::string::npos;
         ++at) {
      ++n;
    }
    EXPECT_EQ(n, 3u);
    EXPECT_TRUE(t.rig.keys.ScriptEmpty());
  }
  {
    // Esc at the output name: the input is closed, nothing is written.
    IdentifyRig t;
    t.KeysToInput();
    t.rig.keys.Enter().Enter().Esc();
    t.Run();
    EXPECT_TRUE(t.rig.keys.ScriptEmpty());
    EXPECT_FALSE(t.rig.s->InFile.IsOpen());
    EXPECT_EQ(t.rig.dir.List("WORK"), "IN.FA TEST.JDB TEST.VDB");
  }
  {
    // Esc in the input list: back to the menu.
    IdentifyRig t;
    t.rig.keys.Enter().Enter().Enter().Enter().Enter();
    t.rig.keys.Enter().Enter().Esc();
    t.Run();
    EXPECT_TRUE(t.rig.keys.ScriptEmpty());
    EXPECT_FALSE(t.rig.s->InFile.IsOpen());
  }
}

TEST(IdentificationRun, InputChosenAsOutput) {
  IdentifyRig t;
  t.KeysToInput();
  // Pick IN.FA from the output list and accept the replace question.
  t.rig.keys.Enter().Enter().Enter().Key('Y');
  t.rig.keys.Type("2C57BL/6\n").Enter();
  t.Run();
  EXPECT_TRUE(t.rig.keys.ScriptEmpty());
  EXPECT_EQ(t.rig.dir.Read("WORK/IN.FA"), test::Fixture("identify/EXPECTED.FA"));
  EXPECT_EQ(t.rig.dir.List("WORK"), "IN.FA TEST.JDB TEST.VDB") << "no temporary file left";
}

TEST(IdentificationRun, InputWithoutHeaderLine) {
  IdentifyRig t;
  t.rig.dir.Write("WORK/IN.FA", "ACGTACGT\nACGT\n");
  // A header left over from an earlier operation is no current name of this file.
  t.rig.s->NextHeader = ">RUN0100000001 |stale   |No V      |No J    |-|0   |0   |";
  t.KeysToInput();
  t.rig.keys.Enter().Enter().Type("out\n").Type("3").Enter();
  t.Run();
  EXPECT_TRUE(t.rig.keys.ScriptEmpty());
  EXPECT_EQ(t.rig.dir.Read("WORK/OUT.FA"), "");
  EXPECT_EQ(t.rig.s->OriginName.View(), "        ");
  EXPECT_EQ(t.ScreenText().find("stale"), std::string::npos) << t.ScreenText();
}

TEST(IdentificationRun, ProgressEveryThousandRecords) {
  IdentifyRig t;
  std::string big;
  for (int i = 0; i < 2500; ++i) {
    big +=
        ">RUN01SEQ" + std::to_string(100000 + i) + "|mouse   |No V      |No J    |-|0   |0   |\n";
    big += "ACGTACGTAC\n";
  }
  t.rig.dir.Write("WORK/IN.FA", big);
  t.KeysToInput();
  t.rig.keys.Enter().Enter().Type("out\n").Type("1");
  EXPECT_THROW(t.Run(), ScriptExhausted);
  const std::string screen = t.ScreenText();
  EXPECT_NE(screen.find("No. of sequences analyzed :    2000\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Finished the analysis of 2500 sequences."), std::string::npos);

  // The figures the loop reports, and every record written.
  auto s = std::make_unique<RunState>();
  s->HeaderTemplate = kHeaderTemplate;
  s->VSearchSpan = 180;
  s->JSearchSpan = 37;
  InputFile in;
  ASSERT_EQ(in.OpenHost(t.rig.dir.At("WORK/IN.FA"), "IN.FA"), 0);
  OutputFile out;
  ASSERT_EQ(out.CreateHost(t.rig.dir.At("WORK/B.FA"), "B.FA"), 0);
  ASSERT_TRUE(PrimeFastaInput(*s, in));
  IdentifyCounters c;
  std::vector<int32_t> shown;
  IdentifyRecords(*s, in, out, c, [&](int32_t n) { shown.push_back(n); });
  out.Close();
  EXPECT_EQ(shown, (std::vector<int32_t>{1000, 2000}));
  EXPECT_EQ(c.SeqCount, 2500);
  EXPECT_EQ(c.NoVCount, 2500);
  EXPECT_EQ(c.NoJCount, 2500);
  EXPECT_EQ(c.ProductiveCount + c.NoCysCount + c.NoFgxgCount + c.OutOfFrameCount + c.TermCodonCount,
            0);
  const std::string written = t.rig.dir.Read("WORK/B.FA");
  std::size_t records = 0;
  for (std::size_t at = 0; (at = written.find("\r\n>", at)) != std::string::npos; ++at) {
    ++records;
  }
  EXPECT_EQ(records + 1, 2500u);
}

// Random tables made of motifs cut from random "genes", and reads that carry
// them (with errors); the fast and the plain search must give the same
// headers and counts.
TEST(IdentificationRun, FastSearchSameAsPlainOnRandomRecords) {
  std::mt19937 rng(777);
  auto rand_bases = [&](int n) {
    std::string out(static_cast<std::size_t>(n), 'A');
    for (char& c : out) {
      c = "ACGT"[rng() % 4];
    }
    return out;
  };
  int total_productive = 0;
  int total_with_j = 0;
  for (int round = 0; round < 20; ++round) {
    auto s = std::make_unique<RunState>();
    s->HeaderTemplate = kHeaderTemplate;
    s->VSearchSpan = 180;
    s->JSearchSpan = 37;
    s->OriginName = "mouse   ";
    std::vector<std::string> vgenes;
    std::vector<std::string> jgenes;
    s->VCount = 30;
    for (int i = 0; i < s->VCount; ++i) {
      vgenes.push_back(rand_bases(60));
      VEntry& e = s->VTable[static_cast<std::size_t>(i)];
      const std::string& g = vgenes.back();
      e.VName = "0" + std::to_string(i % 10) + "AV" + std::to_string(10 + i);
      e.VMotif = g.substr(10, 12);
      e.VMotifOffset = static_cast<int16_t>(rng() % 60 - 10);
      e.VAltMotif = rng() % 3 == 0 ? std::string("NULL") : g.substr(25, 12);
      e.VAltMotifOffset = static_cast<int16_t>(rng() % 40);
      e.Cdr3StartMotif = g.substr(40, 8);
      e.Cdr3StartAltMotif = rng() % 2 == 0 ? std::string("NULL") : g.substr(44, 8);
      e.Cdr3StartOffset = static_cast<int16_t>(rng() % 8);
      e.SubfamilyCount = static_cast<int16_t>(rng() % 4);
      for (int k = 0; k < e.SubfamilyCount; ++k) {
        e.SubfamilySuffix[static_cast<std::size_t>(k)] = std::string(1, "abcd"[k]);
        e.SubfamilyMotif1[static_cast<std::size_t>(k)] =
            rng() % 5 == 0 ? std::string("NULL") : g.substr(rng() % 30, 6);
        e.SubfamilyMotif2[static_cast<std::size_t>(k)] =
            rng() % 2 == 0 ? std::string("NULL") : g.substr(rng() % 30, 5);
      }
    }
    s->JCount = 40;
    for (int i = 0; i < s->JCount; ++i) {
      jgenes.push_back(rand_bases(40));
      JEntry& e = s->JTable[static_cast<std::size_t>(i)];
      const std::string& g = jgenes.back();
      e.JName = std::to_string(10 + i) + "AJ" + std::to_string(i);
      e.JMotif = g.substr(12, 13);
      e.JMotifOffset = static_cast<int16_t>(rng() % 30 - 15);
      e.JAltMotif = rng() % 3 == 0 ? std::string("NULL") : g.substr(20, 13);
      e.JAltMotifOffset = static_cast<int16_t>(rng() % 30 - 15);
      e.Cdr3EndMotif = g.substr(rng() % 4, 9);
    }
    auto fast = std::make_unique<GeneSearch>(*s, GeneSearch::Kind::kIndexed);
    auto plain = std::make_unique<GeneSearch>(*s, GeneSearch::Kind::kPlain);
    IdentifyCounters cf;
    IdentifyCounters cp;
    RecordResults rf;
    RecordResults rp;
    for (int n = 0; n < 300; ++n) {
      std::string read = rand_bases(static_cast<int>(rng() % 300));
      read += vgenes[rng() % vgenes.size()];
      read += rand_bases(static_cast<int>(rng() % 20));
      read += jgenes[rng() % jgenes.size()].substr(0, rng() % 40);
      for (int e = 0; e < 3; ++e) {
        if (!read.empty() && rng() % 2 == 0) {
          read[rng() % read.size()] = "ACGTN"[rng() % 5];
        }
      }
      s->SeqBuf.Reset(s->SeqLen);
      s->SeqBuf.Put(1, read.data(), static_cast<int32_t>(read.size()));
      s->SeqLen = static_cast<int32_t>(read.size());
      const std::string header = ">RUN01SEQ" + std::to_string(n) + " |";
      s->CurHeader = header;
      IdentifyRecord(*s, *fast, rf, cf);
      const std::string fast_header = s->CurHeader.Str();
      s->CurHeader = header;
      IdentifyRecord(*s, *plain, rp, cp);
      ASSERT_EQ(fast_header, s->CurHeader.Str()) << read;
      ASSERT_EQ(rf.VRef, rp.VRef);
      ASSERT_EQ(rf.JRef, rp.JRef);
    }
    EXPECT_EQ(cf.ProductiveCount, cp.ProductiveCount);
    EXPECT_EQ(cf.NoVCount, cp.NoVCount);
    EXPECT_EQ(cf.NoJCount, cp.NoJCount);
    EXPECT_EQ(cf.NoCysCount, cp.NoCysCount);
    EXPECT_EQ(cf.NoFgxgCount, cp.NoFgxgCount);
    EXPECT_EQ(cf.OutOfFrameCount, cp.OutOfFrameCount);
    EXPECT_EQ(cf.TermCodonCount, cp.TermCodonCount);
    total_productive += cf.ProductiveCount;
    total_with_j += 300 - cf.NoJCount;
  }
  // The reads do exercise the hits, not only the misses.
  EXPECT_GT(total_productive, 0);
  EXPECT_GT(total_with_j, 0);
}

}  // namespace
}  // namespace norva
