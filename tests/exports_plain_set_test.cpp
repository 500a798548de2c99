/*
 * Runs two exports of FASTA text, a comma-separated table with one row per record and a set file
 * with one block per record, and compares the output byte for byte. Plain and Set call the
 * screen-free batch functions, so the table-driven tests need only an input text, an expected text
 * and a count. The dialog tests go through the menu instead: keys are queued first, RunMenuKey
 * consumes them, and the files and screens are checked afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "exports/export_batch.h"
#include "exports/plain_table.h"
#include "exports/set_file.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::AtMenu;
using test::Fixture;
using test::Rig;
using test::RunMenuKey;
using test::ScreenWith;

constexpr std::string_view kPlainTitle = "Seq No., Exp. No., Seq No., Sequence\r\n";

// Returns the whole table made from content in a rig of its own, so no case sees another's state.
// rows may be null; otherwise it receives the count the batch returns.
std::string Plain(std::string_view content, int32_t* rows = nullptr) {
  Rig rig;
  rig.dir.Write("IN.FA", content);
  InputFile in;
  OutputFile out;
  rig.m->OpenRead(in, "C:\\IN.FA");
  rig.m->Create(out, "C:\\OUT.TXT");
  int32_t n = ExportPlainTableBatch(*rig.s, in, out);
  if (rows != nullptr) {
    *rows = n;
  }
  // Closed before it is read back; until then the written text need not have reached OUT.TXT.
  out.Close();
  return rig.dir.Read("OUT.TXT");
}

std::string Set(std::string_view content, int32_t* blocks = nullptr) {
  Rig rig;
  rig.dir.Write("IN.FA", content);
  InputFile in;
  OutputFile out;
  rig.m->OpenRead(in, "C:\\IN.FA");
  rig.m->Create(out, "C:\\OUT.SET");
  int32_t n = ExportSetFileBatch(in, out);
  if (blocks != nullptr) {
    *blocks = n;
  }
  out.Close();
  return rig.dir.Read("OUT.SET");
}

// A row is a running number, header characters 2 to 8, characters 11 to 15 and the reverse
// complement of the joined bases. Characters count from 1 with > as the first, so
// >ABCDEFGHIJKLMNOP gives ABCDEFG and JKLMN; AACG read backwards and complemented gives CGTT.
TEST(PlainTable, Rows) {
  struct Case {
    const char* name;
    std::string in;
    std::string rows;
    int32_t count;
  } cases[] = {
      {"fields 2-8 and 11-15", ">ABCDEFGHIJKLMNOP\r\nAACG\r\n", "1,ABCDEFG,JKLMN,CGTT\r\n", 1},
      {"lines joined, last line without end, lone LF and CR",
       "skip\r\n>A\nAC\nGT\rT\r\n>B\r\nGG\r\nC", "1,A,,AACGT\r\n2,B,,GCC\r\n", 2},
      {"short header gives an empty third field", ">ABCDEFGHIJ\r\nA\r\n", "1,ABCDEFG,J,T\r\n", 1},
      {"a header after a header: a row of no bases", ">A\r\n>TT\r\nG\r\n>C\r\nA\r\n",
       "1,A,,\r\n2,TT,,C\r\n3,C,,T\r\n", 3},
      {"lower case keeps its case, N only moves", ">A\r\nacgN\r\n", "1,A,,Ncgt\r\n", 1},
      {"header on the last line is a row", ">A\r\nG\r\n>B\r\n", "1,A,,C\r\n2,B,,\r\n", 2},
      {"no header", "ACGT\r\nAC\r\n", "", 0},
      {"empty file", "", "", 0},
  };
  for (const Case& c : cases) {
    int32_t rows = -1;
    EXPECT_EQ(Plain(c.in, &rows), std::string(kPlainTitle) + c.rows) << c.name;
    EXPECT_EQ(rows, c.count) << c.name;
  }
}

TEST(PlainTable, LongLinesAndRecordsKeepEveryBase) {
  // Both lines are joined before the sequence is turned round, so the 700 C from the last line
  // come first and the 700 T from the first line follow.
  std::string a(700, 'A'), g(700, 'G');
  std::string t = Plain(">R\r\n" + a + "\r\n" + g + "\r\n");
  EXPECT_EQ(t, std::string(kPlainTitle) + "1,R,," + std::string(700, 'C') + std::string(700, 'T') +
                   "\r\n");
}

// A block is name, DNA, description, the sequence lines as they stand and an empty line; END
// closes the file once, even with no blocks. A header too short for a field leaves that line
// empty, as >ABC does for both.
TEST(SetFile, Blocks) {
  // The > and nine n fill characters 1 to 10, NAME1 takes 11 to 15 and x is 16, so the description
  // starts at the first d. That is index 16 in the zero-based substr below, and 66 of the 100 d
  // are kept.
  const std::string longhead = ">" + std::string(9, 'n') + "NAME1x" + std::string(100, 'd');
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    int32_t count;
  } cases[] = {
      {"name 11-15, description from 17", "junk\r\n>ABCDEFGHIJKLMNOPQRS\r\nAC\r\nGT\r\n",
       "JKLMN\r\nDNA\r\nPQRS\r\nAC\r\nGT\r\n\r\nEND\r\n", 1},
      {"short headers", ">ABCDEFGHIJ\r\nA\r\n>ABC\r\nC",
       "J\r\nDNA\r\n\r\nA\r\n\r\n\r\nDNA\r\n\r\nC\r\n\r\nEND\r\n", 2},
      {"description cut to 66", longhead + "\nA\n",
       "NAME1\r\nDNA\r\n" + longhead.substr(16, 66) + "\r\nA\r\n\r\nEND\r\n", 1},
      {"header right after a header", ">A\r\n>B\r\nT\r\n",
       "\r\nDNA\r\n\r\n\r\n\r\nDNA\r\n\r\nT\r\n\r\nEND\r\n", 2},
      {"header on the last line is a block", ">A\r\nT\r\n>B",
       "\r\nDNA\r\n\r\nT\r\n\r\n\r\nDNA\r\n\r\n\r\nEND\r\n", 2},
      {"no header", "ACGT\r\n", "END\r\n", 0},
      {"empty file", "", "END\r\n", 0},
  };
  for (const Case& c : cases) {
    int32_t n = -1;
    EXPECT_EQ(Set(c.in, &n), c.out) << c.name;
    EXPECT_EQ(n, c.count) << c.name;
  }
}

TEST(SetFile, AtMost250BlocksAndLinesCopiedWhole) {
  std::string in;
  const std::string line(400, 'A');  // longer than the 255 a text line keeps
  // Five-digit numbers keep each name exactly at characters 11 to 15 and the bar at 16: the first
  // record is named 10000 and described as desc. The last 50 records must leave no trace.
  for (int i = 0; i < 300; ++i) {
    in += ">ABCDEFGHI" + std::to_string(10000 + i) + "|desc\r\n" + line + "\r\nGG\r\n";
  }
  int32_t n = 0;
  std::string out = Set(in, &n);
  EXPECT_EQ(n, 250);
  std::string want;
  for (int i = 0; i < 250; ++i) {
    want += std::to_string(10000 + i) + "\r\nDNA\r\ndesc\r\n" + line + "\r\nGG\r\n\r\n";
  }
  want += "END\r\n";
  EXPECT_TRUE(out == want) << "the first 250 records, whole";
}

// Lines are found whatever their length and line end, and copied whole; a
// Ctrl-Z anywhere ends the file.
TEST(SetFile, LinesOfEveryLengthAndLineEnd) {
  for (std::string end : {"\r\n", "\n", "\r"}) {
    std::string in = ">ABCDEFGHIJKLMNOP" + end;
    std::string want = "JKLMN\r\nDNA\r\nP\r\n";
    for (int len = 0; len <= 40; ++len) {
      std::string line;
      for (int i = 0; i < len; ++i) {
        // The letter depends on length and position, so a lost or shifted byte changes the text:
        // length 3 gives DEF, length 27 starts at B. No line can begin with > and pass for a
        // header.
        line += static_cast<char>('A' + (len + i) % 26);
      }
      in += line + end;
      want += line + "\r\n";
    }
    EXPECT_EQ(Set(in), want + "\r\nEND\r\n") << "line end " << end.size();
  }
  const std::string line(40, 'G');
  // Moves the Ctrl-Z through every offset from 0 to 40. The bases before it still get a line end
  // in the output, though the input has none there.
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    std::string in = ">ABCDEFGHIJKLMNOP\r\n" + line.substr(0, cut) + "\x1a" + line + "\r\n";
    // Right after the header the file has ended: a block of no lines.
    const std::string bases = cut == 0 ? "" : line.substr(0, cut) + "\r\n";
    EXPECT_EQ(Set(in), "JKLMN\r\nDNA\r\nP\r\n" + bases + "\r\nEND\r\n") << "Ctrl-Z after " << cut;
  }
}

TEST(PlainTableDialog, WholeRunMatchesTheHandBuiltTable) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  rig.keys.Key('X');
  rig.keys.Key('x').Enter();  // choose the input: only Enter
  rig.keys.Enter();           // This.Dir.OK at C:\\WORK
  rig.keys.Enter();           // ANNOT.FA
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty()) << "no summary, no wait";
  EXPECT_EQ(rig.dir.Read("WORK/ANNOT.TXT"), Fixture("exports/PLAIN.TXT"));
  EXPECT_FALSE(rig.s->InFile.IsOpen());
}

TEST(SetFileDialog, WholeRunMatchesTheHandBuiltFile) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  rig.keys.Key('$');
  rig.keys.Key('a').Esc();    // the introduction goes on with Esc as well
  rig.keys.Key('a').Enter();  // choose the input: only Enter
  rig.keys.Enter();           // ANNOT.FA in the current directory
  rig.keys.Enter();           // summary
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.Read("WORK/ANNOT.SET"), Fixture("exports/ANNOT.SET"));
  const std::string* summary = ScreenWith(rig, "8Sequences have been analyzed from fileANNOT.FA");
  ASSERT_NE(summary, nullptr);
  EXPECT_NE(summary->find("8Sequences have been analyzed from fileANNOT.FA\nYour data have been "
                          "output to file: ANNOT.SET\nPress <Enter>"),
            std::string::npos)
      << *summary;
  EXPECT_EQ(rig.Screen(), std::string(24, '\n'));
}

// The set file is in place once the summary says so, even if the run ends at
// its prompt.
TEST(SetFileDialog, FileInPlaceAtTheSummary) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  // The three Enter answer the introduction, the input prompt and the file list. None is queued
  // for the summary, so the run stops there with ScriptExhausted, which carries the screen.
  rig.keys.Key('$').Enter().Enter().Enter();
  std::string waiting;
  try {
    RunMenuKey(rig);
  } catch (const ScriptExhausted& e) {
    waiting = e.screen;
  }
  ASSERT_NE(waiting.find("Your data have been output to file: ANNOT.SET"), std::string::npos)
      << waiting;
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA ANNOT.SET") << "no temporary file left";
  EXPECT_EQ(rig.dir.Read("WORK/ANNOT.SET"), Fixture("exports/ANNOT.SET"));
  EXPECT_FALSE(rig.s->InFile.IsOpen());
}

TEST(SetFileDialog, NoFileChosenReturnsAtOnce) {
  Rig rig("WORK");
  rig.keys.Key('$').Enter().Enter();  // no *.FA in the current directory
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.List("WORK"), "");
}

}  // namespace
}  // namespace norva
