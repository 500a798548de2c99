/*
 * Builds a matrix of record counts from annotated FASTA headers, one row per V entry and one
 * column per J entry, and checks its text and the returned total. Head makes headers with fields
 * at fixed positions, LoadTables fills the run state with numbered names, and Table runs the batch
 * on both. Total and matrix can differ, since a record may be counted without having a printed
 * cell. The dialog tests drive the same export through menu keys, with the tables loaded
 * beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "exports/export_batch.h"
#include "exports/vj_table.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::AtMenu;
using test::Fixture;
using test::Rig;
using test::RunMenuKey;
using test::ScreenWith;

// A header with the V number at 26-27, the J number at 37-38 and the code at 46.
std::string Head(std::string_view v2, std::string_view j2, char code) {
  // The literal parts hold the positions: the first is 25 characters long and each name is padded
  // up to its bar. v2 and j2 must be two characters long, or the later fields move.
  return ">RUN1 SEQ00001 |mouse   |" + std::string(v2) + "AV09    |" + std::string(j2) + "AJ17  |" +
         code + "| 120| 164|CAV";
}

// Each name begins with its own two-digit number, which the labels drop: V entry 1 is 01AV01, J
// entry 1 is 01AJ11. The J names run ten ahead of their column, so a label made from the index
// would show. Entries are written by index, so the caller keeps both counts within the tables.
void LoadTables(RunState& s, int vcount, int jcount) {
  auto two = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  for (int i = 1; i <= vcount; ++i) {
    s.VTable[static_cast<std::size_t>(i - 1)].VName = two(i) + "AV" + two(i);
  }
  for (int i = 1; i <= jcount; ++i) {
    s.JTable[static_cast<std::size_t>(i - 1)].JName = two(i) + "AJ" + two(i + 10);
  }
  s.VCount = static_cast<int16_t>(vcount);
  s.JCount = static_cast<int16_t>(jcount);
  // With both flags set the dialog goes on without loading the tables, so the key scripts below
  // hold no keys for that.
  s.VLoaded = s.JLoaded = true;
}

std::string Table(std::string_view content, int vcount, int jcount, int32_t* counted = nullptr) {
  Rig rig;
  LoadTables(*rig.s, vcount, jcount);
  rig.dir.Write("IN.FA", content);
  InputFile in;
  OutputFile out;
  rig.m->OpenRead(in, "C:\\IN.FA");
  rig.m->Create(out, "C:\\OUT.TXT");
  int32_t n = BuildVJTableBatch(*rig.s, in, out);
  if (counted != nullptr) {
    *counted = n;
  }
  in.Close();
  out.Close();
  return rig.dir.Read("OUT.TXT");
}

TEST(VJTable, CountsByVAndJNumber) {
  std::string f = "junk\r\n" + Head("01", "02", 'O') + "\r\n";  // lines before a header dropped
  for (int i = 0; i < 3; ++i) {
    f += Head("02", "01", i == 1 ? 'T' : 'P') + "\r\nACGT\r\nAC\r\n";
  }
  f += Head("02", "02", 'U') + "\nACGT\n";  // U is skipped
  f += Head("01", "02", 'P') + "\nG";
  int32_t counted = 0;
  // The O record, the three for V 2 and J 1, and the last P record make 1 + 3 + 1 = 5. The O and
  // the last P share the cell of V 1 and J 2, hence the 2 in the AV01 row.
  EXPECT_EQ(Table(f, 2, 2, &counted), "V/J,AJ11,AJ12\r\nAV01,0,2\r\nAV02,3,0\r\n");
  EXPECT_EQ(counted, 5);
}

// V numbers from 1 to 40 and J numbers from 1 to 50 are accepted; outside them the record is left
// out of the total as well as the matrix.
TEST(VJTable, NumbersWithoutACellAreSkipped) {
  struct Case {
    std::string header;
    bool counted;
  } cases[] = {
      {Head("03", "12", 'P'), true},
      {Head("40", "50", 'P'), true},  // beyond the loaded entries, still within the tables
      {Head("00", "12", 'P'), false},
      {Head("41", "12", 'P'), false},
      {Head("03", "51", 'P'), false},
      {Head("-3", "12", 'P'), false},
      {Head("3 ", "12", 'P'), false},  // "3 " reads 0
      {Head(" 3", "12", 'P'), true},   // a leading space is skipped
      {Head("+3", "12", 'P'), true},
      {">RUN1 SEQ00001 |mouse   |No V      |No J    |-|0   |0   |", false},
      {">RUN1 SEQ00001 |mouse   |03AV09    |12AJ", true},  // no function code: counted
      {">RUN1 SEQ00001 |mouse   |03", false},
  };
  for (const Case& c : cases) {
    int32_t counted = -1;
    std::string t = Table(c.header + "\r\nACGT\r\n", 3, 12, &counted);
    EXPECT_EQ(counted, c.counted ? 1 : 0) << c.header;
    // The labels start with letters, so a comma followed by 1 can only come from a cell.
    bool in_cell = t.find(",1") != std::string::npos;
    // The header with 40 and 50 is counted yet has no printed cell, because the matrix here has 3
    // rows and 12 columns.
    EXPECT_EQ(in_cell,
              c.counted && c.header.find(">RUN1 SEQ00001 |mouse   |40") == std::string::npos)
        << c.header;
  }
  // Three in row 3, column 12.
  std::string f;
  for (int i = 0; i < 3; ++i) {
    f += Head("03", "12", 'P') + "\r\nACGT\r\n";
  }
  std::string t = Table(f, 3, 12);
  EXPECT_NE(t.find("\r\nAV03,0,0,0,0,0,0,0,0,0,0,0,3\r\n"), std::string::npos) << t;
}

TEST(VJTable, HeaderOnlyRecordsCountTheLastLineIncluded) {
  struct Case {
    const char* name;
    std::string in;
    int32_t counted;
  } cases[] = {
      {"header on the last line", Head("01", "01", 'P') + "\r\nACGT\r\n" + Head("01", "01", 'P'),
       2},
      {"the only line", Head("01", "01", 'P') + "\r\n", 1},
      {"header after header, CR only",
       Head("01", "01", 'P') + "\r" + Head("01", "01", 'T') + "\rAC\r", 2},
      {"Ctrl-Z hides what follows", Head("01", "01", 'P') + "\x1a" + Head("01", "01", 'P'), 1},
  };
  for (const Case& c : cases) {
    int32_t counted = -1;
    Table(c.in, 1, 1, &counted);
    EXPECT_EQ(counted, c.counted) << c.name;
  }
}

TEST(VJTable, ShapeOfTheMatrix) {
  std::string t = Table(Head("25", "14", 'P') + "\r\nA\r\n", 25, 14);
  std::size_t lines = 0;
  // Only text closed by CR LF is taken as a line, and pos then skips both characters. With 25 V
  // entries that gives the heading and 25 rows, each with one comma per J entry.
  for (std::size_t pos = 0, end; (end = t.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    std::string row = t.substr(pos, end - pos);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 14) << row;
    ++lines;
  }
  EXPECT_EQ(lines, 26u);
  EXPECT_EQ(t.substr(0, 4), "V/J,");
  EXPECT_NE(t.find("\r\nAV25,0,0,0,0,0,0,0,0,0,0,0,0,0,1\r\n"), std::string::npos);
}

TEST(VJTable, ShortNamesGiveShortLabels) {
  Rig rig;
  std::string t;
  {
    RunState& s = *rig.s;
    // A label is characters 3 to 6 of the name, as far as they exist: 01A gives A, 02AV02XYZ gives
    // AV02, and 01 gives an empty label, so the heading ends right after its comma.
    s.VTable[0].VName = "01A";
    s.VTable[1].VName = "02AV02XYZ";
    s.JTable[0].JName = "01";
    s.VCount = 2;
    s.JCount = 1;
    rig.dir.Write("IN.FA", "");
    InputFile in;
    OutputFile out;
    rig.m->OpenRead(in, "C:\\IN.FA");
    rig.m->Create(out, "C:\\OUT.TXT");
    EXPECT_EQ(BuildVJTableBatch(s, in, out), 0);
    out.Close();
  }
  // An input with no header line gives the table of zeros.
  EXPECT_EQ(rig.dir.Read("OUT.TXT"), "V/J,\r\nA,0\r\nAV02,0\r\n");
}

TEST(VJDialog, WholeRunMatchesTheHandBuiltTable) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  LoadTables(*rig.s, 3, 3);
  rig.dir.MakeDir("WORK/OUT");
  rig.keys.Key('5');
  rig.keys.Esc();                                // the introduction goes on with Esc as well
  rig.keys.Enter();                              // choose the input
  rig.keys.Enter();                              // This.Dir.OK at C:\\WORK
  rig.keys.Enter();                              // ANNOT.FA; the tables are loaded already
  rig.keys.Down().Down().Down().Down().Enter();  // into OUT
  rig.keys.Enter();                              // This.Dir.OK at C:\\WORK\\OUT
  rig.keys.Type("VJ").Enter();
  rig.keys.Enter();  // summary
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.Read("WORK/OUT/VJ.TXT"), Fixture("exports/VJ.TXT"));
  const std::string* summary = ScreenWith(rig, "5Sequences have been analyzed from fileANNOT.FA");
  ASSERT_NE(summary, nullptr);
  EXPECT_NE(
      summary->find("No. of sequences analyzed:\n\n5Sequences have been analyzed from "
                    "fileANNOT.FA\nYour data have been output to file: VJ.TXT\nPress <Enter>"),
      std::string::npos)
      << *summary;
  EXPECT_FALSE(rig.s->InFile.IsOpen());
  EXPECT_EQ(rig.Screen(), std::string(24, '\n'));
}

// The table is in place once the summary says so, even if the run ends at
// its prompt.
TEST(VJDialog, TableInPlaceAtTheSummary) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  LoadTables(*rig.s, 3, 3);
  // Five Enter answer the introduction, the input prompt, the input directory, the file and the
  // output directory; the sixth ends the name. The summary gets no key, so the wait there throws.
  rig.keys.Key('5').Enter().Enter().Enter().Enter().Enter().Type("VJ").Enter();
  std::string waiting;
  try {
    RunMenuKey(rig);
  } catch (const ScriptExhausted& e) {
    waiting = e.screen;
  }
  ASSERT_NE(waiting.find("Your data have been output to file: VJ.TXT"), std::string::npos)
      << waiting;
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA VJ.TXT") << "no temporary file left";
  EXPECT_EQ(rig.dir.Read("WORK/VJ.TXT"), Fixture("exports/VJ.TXT"));
  EXPECT_FALSE(rig.s->InFile.IsOpen());
}

TEST(VJDialog, EscInTheOutputNameReturnsWithoutAFile) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  LoadTables(*rig.s, 3, 3);
  rig.keys.Key('5').Enter().Enter().Enter().Enter().Enter().Esc();
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_FALSE(rig.s->InFile.IsOpen());
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA");
}

TEST(VJDialog, ProgressFigureInEightCharacters) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  LoadTables(*rig.s, 3, 12);
  std::string f;
  for (int i = 0; i < 2500; ++i) {
    f += Head("03", "12", 'P') + "\r\nACGT\r\n";
  }
  // Written after AtMenu, so that these 2500 records replace the ANNOT.FA it put in WORK.
  rig.dir.Write("WORK/ANNOT.FA", f);
  rig.keys.Key('5').Enter().Enter().Enter().Enter().Enter().Type("VJ").Enter().Enter();
  RunMenuKey(rig);
  const std::string* summary = ScreenWith(rig, "2500Sequences have been analyzed from file");
  ASSERT_NE(summary, nullptr);
  // The figure is refreshed in steps, not for each record: after 2500 records it still shows 2000,
  // padded on the left to eight characters. The whole run above, with 5 records, shows no figure
  // at all.
  EXPECT_NE(summary->find("\nNo. of sequences analyzed:     2000\n"), std::string::npos)
      << *summary;
}

}  // namespace
}  // namespace norva
