/*
 * Checks the comma-separated table made from annotated sequence records, from single fields up to
 * a whole run from the menu. Annot builds a header, Table puts records through the batch export in
 * a scratch directory, and the result is compared with kTitle followed by the rows expected. The
 * random test skips the files: it loads a RunState directly and holds the row writers against each
 * other in memory. The dialog tests play a script of keys, which must be queued before the menu
 * key is run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exports/excel_table.h"
#include "exports/export_batch.h"
#include "exports/export_common.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::AtMenu;
using test::Fixture;
using test::Rig;
using test::RunMenuKey;
using test::ScreenWith;

// Thirteen column titles, hence twelve commas; tests that look only at the rows cut this off by
// its size.
constexpr std::string_view kTitle =
    "Seq No.,Exp Name,Seq. Name,Origin,Strain,Vfam,Vsub,J,Function,CDR3 Protein,CDR3 DNA,"
    "CDR3 Base Nos.,Sequence\r\n";

// An annotated header built by hand, field by field.
std::string Annot(std::string_view name13, std::string_view origin8, std::string_view v10,
                  std::string_view j8, char code, std::string_view ends9, std::string_view tail) {
  // The fields sit at fixed columns, and nothing here pads them, so callers pass the exact widths
  // in the parameter names. With the bars, 57 characters come before the tail. ends9 is the start
  // and the end, four characters each, with a bar between them.
  return ">" + std::string(name13) + " |" + std::string(origin8) + "|" + std::string(v10) + "|" +
         std::string(j8) + "|" + code + "|" + std::string(ends9) + "|" + std::string(tail);
}

// Runs one whole export and returns the finished file. rows, when given, receives the export's
// count, which leaves out the title line.
std::string Table(std::string_view content, std::string_view strain, int32_t* rows = nullptr) {
  Rig rig;
  rig.dir.Write("IN.FA", content);
  InputFile in;
  OutputFile out;
  rig.m->OpenRead(in, "C:\\IN.FA");
  rig.m->Create(out, "C:\\OUT.TXT");
  int32_t n = ExportExcelTableBatch(*rig.s, in, out, strain);
  if (rows != nullptr) {
    *rows = n;
  }
  in.Close();
  out.Close();
  return rig.dir.Read("OUT.TXT");
}

// The fields of one RFC 4180 row.
std::vector<std::string> Fields(std::string_view row) {
  // Starting with one empty field makes an empty row one field, and a comma at the end opens a
  // last empty one.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    char c = row[i];
    if (quoted) {
      // A doubled quote has to be tried before the closing one: it stands for a single quote in
      // the text, and the skip keeps its second half from ending the field.
      if (c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Four blanks give Unk. Otherwise a blank third character cuts the text to two, even if the second
// is blank too ("S   " gives "S "), and a blank fourth alone cuts it to three. Shorter text is
// never Unk: three blanks give two.
TEST(ExcelTable, VsubRule) {
  struct Case {
    const char* sub;
    const char* want;
  } cases[] = {
      // The 3rd-character cut applies whatever the 4th holds ("AB C" gives AB).
      {"S1  ", "S1"},   {"    ", "Unk"}, {"S   ", "S "},  {"S12 ", "S12"},
      {"S123", "S123"}, {" S  ", " S"},  {"A B ", "A B"}, {"AB C", "AB"},
      {"", ""},         {"S1", "S1"},    {"S  ", "S "},   {"   ", "  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VsubText(c.sub), c.want) << "[" << c.sub << "]";
  }
}

// The 13-character name splits after its fifth character, and the second part keeps the blank
// before the bar. The V field 09AV09S1 loses its first two characters and gives TRAV09 and S1; "No
// V" is copied without TR and leaves Vsub empty. The protein is kept for codes P and T but left
// out for O and U, whose tails are messages.
TEST(ExcelTable, RowsFromTheHeaderFields) {
  // 164 bases: the CDR3 of the productive record is bases 120..164.
  std::string bases(119, 'A');
  const std::string cdr3 = "TGTGCTGTGAGCGATTACAACCAGGGAGGGAAACTTATCTTTGGA";  // 45 bases
  bases += cdr3;
  struct Case {
    const char* name;
    std::string header;
    std::string seq;
    std::string row;  // after "1,"
  } cases[] = {
      {"productive",
       Annot("RUN1 SEQ00001", "mouse   ", "09AV09S1  ", "17AJ17  ", 'P', " 120| 164",
             "CAVSDYNQGGKLIFG"),
       bases,
       "RUN1 ,SEQ00001 ,mouse   ,C57BL/6,TRAV09,S1,TRAJ17  ,1-Prod,CAVSDYNQGGKLIFG," + cdr3 +
           ", 120- 164," + bases},
      {"stop codon, no subfamily",
       Annot("RUN1 SEQ00002", "--------", "02AV02    ", "03AJ03  ", 'T', "   2|   7", "A*"),
       "GGACGTAC",
       "RUN1 ,SEQ00002 ,--------,C57BL/6,TRAV02,Unk,TRAJ03  ,2-Term,A*,GACGTA,   2-   7,GGACGTAC"},
      {"out of frame keeps its bases, not its message",
       Annot("RUN1 SEQ00003", "mouse   ", "02AV02S   ", "03AJ03  ", 'O', "   2|   5",
             "CDR3 out of frame"),
       "GGACGTAC",
       "RUN1 ,SEQ00003 ,mouse   ,C57BL/6,TRAV02,S ,TRAJ03  ,3-OOF,,GACG,   2-   5,GGACGTAC"},
      {"one end not found",
       Annot("RUN1 SEQ00004", "mouse   ", "02AV02    ", "03AJ03  ", 'U', "  97|   0",
             "Ends of CDR3 not found"),
       "ACGT", "RUN1 ,SEQ00004 ,mouse   ,C57BL/6,TRAV02,Unk,TRAJ03  ,4-Unk,,,  97- ?? ,ACGT"},
      {"cleaned, never identified",
       Annot("RUN1 SEQ00005", "mouse   ", "No V      ", "No J    ", '-', "0   |0   ", ""), "ACGT",
       "RUN1 ,SEQ00005 ,mouse   ,C57BL/6,No V,,No J,,,, ?? - ?? ,ACGT"},
      {"a CDR3 past the record's end holds only its bases",
       Annot("RUN1 SEQ00006", "mouse   ", "02AV02    ", "03AJ03  ", 'P', "   3|  40", "X"), "ACGTT",
       "RUN1 ,SEQ00006 ,mouse   ,C57BL/6,TRAV02,Unk,TRAJ03  ,1-Prod,X,GTT,   3-  40,ACGTT"},
      {"ends the wrong way round give no bases",
       Annot("RUN1 SEQ00007", "mouse   ", "02AV02    ", "03AJ03  ", 'O', "   5|   3", "m"), "ACGTT",
       "RUN1 ,SEQ00007 ,mouse   ,C57BL/6,TRAV02,Unk,TRAJ03  ,3-OOF,,,   5-   3,ACGTT"},
      {"a number field without digits is not found",
       Annot("RUN1 SEQ00008", "mouse   ", "02AV02    ", "03AJ03  ", 'P', "  x5|5   ", "Q"), "ACGTT",
       "RUN1 ,SEQ00008 ,mouse   ,C57BL/6,TRAV02,Unk,TRAJ03  ,1-Prod,Q,ACGTT, ?? -   5,ACGTT"},
      {"a short raw header", ">ABC", "ACGT", "ABC,,,C57BL/6,TR,,TR,,,, ?? - ?? ,ACGT"},
  };
  for (const Case& c : cases) {
    std::string got = Table(c.header + "\r\n" + c.seq + "\r\n", "C57BL/6");
    EXPECT_EQ(got, std::string(kTitle) + "1," + c.row + "\r\n") << c.name;
  }
}

TEST(ExcelTable, TwelveCommasOnEveryRow) {
  std::string f;
  const char codes[] = {'P', 'T', 'O', 'U', '-'};
  for (int i = 0; i < 25; ++i) {
    // The number is padded to five digits, so 7 becomes 00007 and the name stays 13 characters
    // wide. Sequences grow from 0 to 312 bases, so some spans of 120 to 130 lie past the end.
    f += Annot("RUN1 SEQ" + std::string(5 - std::to_string(i).size(), '0') + std::to_string(i),
               "mouse   ", i % 3 ? "09AV09S1  " : "No V      ", i % 4 ? "17AJ17  " : "No J    ",
               codes[i % 5], i % 2 ? " 120| 130" : "   0|   0", "CAV") +
         "\n" + std::string(static_cast<std::size_t>(i * 13), 'G') + "\n";
  }
  int32_t rows = 0;
  std::string t = Table(f, "Unknown", &rows);
  EXPECT_EQ(rows, 25);
  std::size_t lines = 0;
  for (std::size_t pos = 0, end; (end = t.find("\r\n", pos)) != std::string::npos; pos = end + 2) {
    std::string row = t.substr(pos, end - pos);
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), 12) << row;
    if (lines > 0) {
      EXPECT_EQ(row.substr(0, row.find(',')), std::to_string(lines)) << "numbered from 1";
    }
    ++lines;
  }
  EXPECT_EQ(lines, 26u);
}

TEST(ExcelTable, FieldsWithACommaOrQuoteAreQuoted) {
  const std::string head =
      Annot("R,N1 SEQ\"0001", "a,b     ", "09AV09S1  ", "17AJ17  ", 'P', "   1|   3", "C,\"V");
  std::string t = Table(head + "\r\nA,G\"T\r\n", "C57BL/6");
  std::string row = t.substr(kTitle.size());
  EXPECT_EQ(
      row,
      "1,\"R,N1 \",\"SEQ\"\"0001 \",\"a,b     \",C57BL/6,TRAV09,S1,TRAJ17  ,1-Prod,\"C,\"\"V\","
      "\"A,G\",   1-   3,\"A,G\"\"T\"\r\n");
  // The row is read back without its line end, to show that quoting loses nothing of the fields.
  std::vector<std::string> f = Fields(row.substr(0, row.size() - 2));
  ASSERT_EQ(f.size(), 13u);
  EXPECT_EQ(f[1], "R,N1 ");
  EXPECT_EQ(f[2], "SEQ\"0001 ");
  EXPECT_EQ(f[9], "C,\"V");
  EXPECT_EQ(f[12], "A,G\"T");
}

TEST(ExcelTable, OnlyTheFieldsThatNeedQuotesGetThem) {
  // A comma in the sequence quotes its fields only, one in the header its
  // fields only.
  const std::string plain_head =
      Annot("RUN01SEQ00001", "C57BL/6 ", "09AV09S1  ", "17AJ17  ", 'P', "   1|   3", "CAV");
  // Bases 1 to 3 of A,GT are A,G, so the one comma reaches both the CDR3 DNA and the sequence
  // column.
  EXPECT_EQ(Table(plain_head + "\r\nA,GT\r\n", "129").substr(kTitle.size()),
            "1,RUN01,SEQ00001 ,C57BL/6 ,129,TRAV09,S1,TRAJ17  ,1-Prod,CAV,\"A,G\",   1-   3,"
            "\"A,GT\"\r\n");
  const std::string comma_head =
      Annot("RUN01SEQ00001", "C5,BL/6 ", "09AV09S1  ", "17AJ17  ", 'P', "   1|   3", "CAV");
  EXPECT_EQ(Table(comma_head + "\r\nACGT\r\n", "129").substr(kTitle.size()),
            "1,RUN01,SEQ00001 ,\"C5,BL/6 \",129,TRAV09,S1,TRAJ17  ,1-Prod,CAV,ACG,   1-   3,"
            "ACGT\r\n");
}

// Rows of every kind the header fields can make (short headers, No V and No
// J, each function code, start and end fields that read as written and ones
// that do not, quote-worthy bytes in the header, the strain and the
// sequence, spans past the record): the table's rows are the field-by-field
// rows byte for byte, whichever way each was written.
TEST(ExcelTable, RowsSameAsWrittenFieldByField) {
  // The fixed seed lets a failure be repeated with the same build; another compiler may draw other
  // rows, as the picks are arguments of one call and C++ leaves their order open.
  std::mt19937 rng(4);
  const auto pick = [&](std::initializer_list<const char*> from) {
    return std::string(from.begin()[rng() % from.size()]);
  };
  const auto bases = [&](std::size_t n, bool odd) {
    std::string b(n, 'A');
    for (char& c : b) {
      c = odd && rng() % 40 == 0 ? pick({",", "\"", "\r", "n"})[0] : "ACGTacgtN"[rng() % 9];
    }
    return b;
  };
  auto s = std::make_unique<RunState>();
  int common = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string number[2] = {
        pick({" 243", "   0", "   1", "  40", "9999", " 999", "0243", "    ", "  0 ", " -12",
              "-999", "12ab", " 2 4", "  60"}),
        pick({" 287", "   0", "  50", " 100", "9999", "   7", "  08", "  5 ", "-  1", " 1,2"})};
    std::string head =
        Annot(pick({"SIMUL00000001", "RUN01SEQ00001", "R,N1 SEQ\"0001"}),
              pick({"--------", "C57BL/6 ", "a,b     "}),
              pick({"22AV11    ", "No V      ", "12AV06-5  ", "09AV09S1  ", "21AV10    ",
                    "No Vx     ", "03AV0 S   "}),
              pick({"36AJ53  ", "No J    ", "02AJ05  ", "No j    "}),
              pick({"P", "T", "O", "U", "-", "x"})[0], number[0] + "|" + number[1],
              pick({"CVVGGEGGSNYKLTF", "", "CDR3 out of frame", "V +/- J not identifed", "C,V",
                    "C\"V", "CAVS 23 letters long!"}));
    // One header in eight is cut to anything from nothing to one character short. The modulo is
    // never by zero, since a full header has at least 57 characters.
    if (rng() % 8 == 0) {
      head.resize(rng() % head.size());
    }
    const std::string seq = bases(rng() % 320, rng() % 4 == 0);
    // The longest is more than the row's fields could ever take beside it.
    const std::string strain =
        rng() % 50 == 0
            ? std::string(300, 'S')
            : pick({"Unknown", "", "129", "B6,x", "a\"b",
                    "a strain name of more than sixty-four characters, longer than any field"});
    // Reset is given the length of the round before, so it must run before SeqLen takes the new
    // one. The bases go in from position 1.
    s->SeqBuf.Reset(s->SeqLen);
    s->SeqBuf.Put(1, seq.data(), static_cast<int32_t>(seq.size()));
    s->SeqLen = static_cast<int32_t>(seq.size());
    s->CurHeader = head;
    OutputFile table;
    OutputFile by_field;
    table.AttachMemory("TABLE");
    by_field.AttachMemory("BYFIELD");
    WriteExcelRowFields(*s, strain, table);
    excel_row::WriteAnyRow(*s, strain, by_field);
    ASSERT_EQ(table.Held(), by_field.Held()) << head << " / " << strain << " / " << seq;
    OutputFile numbered;
    numbered.AttachMemory("NUMBERED");
    WriteExcelRow(*s, round + 1, strain, numbered);
    // A numbered row is the decimal number directly followed by the same fields, which begin with
    // their own comma.
    ASSERT_EQ(numbered.Held(), std::to_string(round + 1) + std::string(by_field.Held()));
    // Counts rows with a header complete up to its tail and no quote in the output. The minimum
    // checked after the loop keeps the comparison from passing on cut or quoted rows alone.
    common += table.Held().find('"') == std::string_view::npos && head.size() >= 57;
  }
  EXPECT_GT(common, 500);
}

TEST(ExcelTable, RowNumbersCountedInTheirDigitsReadAsDecimal) {
  exports::RowCounter number;
  // The range crosses each growth in length from 9 to 10 up to 999,999 to 1,000,000, where a carry
  // adds a digit.
  for (int32_t n = 1; n <= 1'100'000; ++n) {
    ASSERT_EQ(number.Next(), std::to_string(n));
  }
}

TEST(ExcelTable, AStrainThatNeedsQuotesGetsThemOnEveryRow) {
  const std::string head =
      Annot("RUN01SEQ00001", "C57BL/6 ", "09AV09S1  ", "17AJ17  ", 'P', "   1|   3", "CAV");
  const std::string row =
      ",RUN01,SEQ00001 ,C57BL/6 ,\"B6,\"\"x\"\"\",TRAV09,S1,TRAJ17  ,1-Prod,CAV,ACG,   1-   "
      "3,ACGT\r\n";
  EXPECT_EQ(Table(head + "\r\nACGT\r\n" + head + "\r\nACGT\r\n", "B6,\"x\"").substr(kTitle.size()),
            "1" + row + "2" + row);
}

TEST(ExcelTable, InputWithNoHeaderGivesTheTitleLineOnly) {
  // Bases before the first header belong to no record, so they give no row.
  for (std::string content : {"", "ACGT\r\n", "\n\n"}) {
    int32_t rows = -1;
    EXPECT_EQ(Table(content, "129", &rows), kTitle) << content;
    EXPECT_EQ(rows, 0);
  }
}

// The table name keeps the input up to and including its first dot, then adds TXT; with no dot
// nothing is kept. The set name drops the last three characters and adds .SET, so NODOT gives
// NO.SET, and FA, being shorter than three, gives .SET alone.
TEST(ExcelTable, OutputNames) {
  struct Case {
    const char* in;
    const char* table;
    const char* set;
  } cases[] = {{"RUN1.FA", "RUN1.TXT", "RUN1.SET"},
               {"SAMPLE.FA", "SAMPLE.TXT", "SAMPLE.SET"},
               {"NODOT", "TXT", "NO.SET"},
               {"A.B.FA", "A.TXT", "A.B.SET"},
               {"FA", "TXT", ".SET"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TableNameFor(c.in).View(), c.table) << c.in;
    EXPECT_EQ(SetNameFor(c.in).View(), c.set) << c.in;
  }
}

TEST(ExcelDialog, WholeRunMatchesTheHandBuiltTable) {
  Rig rig("WORK");
  AtMenu(rig, "exports/ANNOT.FA");
  // The run has to replace this table, and the script holds no key for a question about it.
  rig.dir.Write("WORK/ANNOT.TXT", "an older table");
  rig.keys.Key('4');
  rig.keys.Esc().Enter();   // choose the input: only Enter
  rig.keys.Enter();         // This.Dir.OK at C:\\WORK
  rig.keys.Enter();         // ANNOT.FA
  rig.keys.Esc().Key('1');  // strain: Esc is not taken, 1 is C57BL/6
  rig.keys.Enter();         // summary
  RunMenuKey(rig);
  // A key left over would mean that a prompt was skipped or the dialog ended early.
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.Read("WORK/ANNOT.TXT"), Fixture("exports/EXCEL.TXT"));
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA ANNOT.TXT");
  const std::string* summary = ScreenWith(rig, "8 sequences have been analyzed from file ANNOT.FA");
  ASSERT_NE(summary, nullptr);
  EXPECT_NE(summary->find("No. of sequences analyzed:\n\n8 sequences have been analyzed from file "
                          "ANNOT.FA\nYour results are in : ANNOT.TXT\n\nPress <Enter>"),
            std::string::npos)
      << *summary;
  EXPECT_EQ(rig.Screen(), std::string(24, '\n'));
}

TEST(ExcelDialog, NoFileChosenReturnsAtOnce) {
  Rig rig("WORK");
  rig.s->WorkDir = "C:\\WORK\\";
  // The two Enters pass the input prompt and the directory; with no file to choose, no strain is
  // asked for.
  rig.keys.Key('4').Enter().Enter();  // no *.FA in C:\\WORK
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_FALSE(rig.s->InFile.IsOpen());
  EXPECT_EQ(rig.dir.List("WORK"), "");
}

}  // namespace
}  // namespace norva
