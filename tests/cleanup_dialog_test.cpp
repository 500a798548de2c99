/*
 * Drives the clean-up dialog with scripted keys and checks the screens, the files on disk and the
 * state left behind. One test goes through RunProgram from the title screen to quitting; the
 * others call CleanUpSequences directly after AtMenu, so their scripts begin at the routine's
 * first prompt. Keys must be queued before the call, in the order in which the prompts read them,
 * and an empty script afterwards shows that no prompt was skipped. Tests that look up an earlier
 * screen with ScreenWith turn on RecordWaits first, and ExpectRows then compares whole rows of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/startup.h"
#include "cleanup/clean_up.h"
#include "platform/io_error.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::AtMenu;
using test::Fixture;
using test::Rig;
using test::Rows;
using test::ScreenWith;

// Expects `want` on consecutive rows, from the first row that equals want[0].
void ExpectRows(const std::vector<std::string>& rows, const std::vector<std::string>& want) {
  // The search stops at the first row equal to want[0], so that row should be one that does not
  // occur earlier on the screen. The list must not be empty, because front() is read at once.
  auto at = std::find(rows.begin(), rows.end(), want.front());
  // ASSERT leaves only this helper, not the calling test, so later checks in the test still run
  // after a mismatch here.
  ASSERT_NE(at, rows.end()) << want.front();
  for (std::size_t i = 0; i < want.size(); ++i, ++at) {
    ASSERT_NE(at, rows.end()) << "screen ends before: " << want[i];
    EXPECT_EQ(*at, want[i]) << "line " << i + 1 << " from \"" << want.front() << '"';
  }
}

// The script covers refused answers as well as accepted ones, so one run checks the texts, the
// limits and the files together. A prompt added to or removed from the program shifts all the keys
// after it.
TEST(CleanUpDialog, WholeRunThroughTheProgramMatchesTheHandBuiltFiles) {
  Rig rig("WORK");
  const std::string raw = Fixture("cleanup/RUN1.FA");
  rig.dir.Write("WORK/RUN1.FA", raw);
  rig.dir.Write("WORK/ALPHA.VDB", Fixture("reference/WORK/ALPHA.VDB"));
  rig.dir.Write("WORK/ALPHA.JDB", Fixture("reference/WORK/ALPHA.JDB"));
  rig.keys.RecordWaits(true);
  rig.keys.Enter();                                   // title
  rig.keys.Enter().Enter();                           // working directory: C:\WORK as it is
  rig.keys.Key('1');                                  // chain
  rig.keys.Enter().Enter().Enter().Enter();           // V and J databases
  rig.keys.Key('1');                                  // menu: clean-up
  rig.keys.Type("x").Enter();                         // x writes the prompt again
  rig.keys.Enter();                                   // load the main file
  rig.keys.Enter();                                   // This.Dir.OK at C:\WORK
  rig.keys.Enter();                                   // RUN1.FA
  rig.keys.Type("ACGN\ngattaca\n");                   // refused, then accepted upper-cased
  // The strand question takes a single key without Enter; x is not an answer, and n has the
  // records turned.
  rig.keys.Type("xn");                                // strand: N
  // The first six answers are refused: an empty line, two blanks, two that are not numbers, and
  // 1001 and -1, which lie outside 0 to 1000. Only 30 is taken.
  rig.keys.Type("\n  \nabc\n12abc\n1001\n-1\n30\n");  // shortest
  // 30 is refused because the longest length must be above the shortest, just set to 30; 0 and
  // 10000 are out of range. The last answer counts as 90: a blank ends the number, whereas letters
  // directly after the digits, as in 12abc above, make it invalid.
  rig.keys.Type("30\n0\n10000\n 90 and the rest\n");  // longest
  rig.keys.Enter();                                   // name the output
  // The name becomes SHORTSEQ.FA and is compared with ShortSeq.fa without regard to case, since
  // both would be the same file in a DOS directory.
  rig.keys.Type("shortseq\n");                        // a side file's name: refused
  rig.keys.Enter();                                   // name the output, again
  rig.keys.Type("run1c\n");
  // The key 2 asks for an origin of one's own, which is then typed; the other tests press 1 and
  // get the eight dashes.
  rig.keys.Type("2mouse\n");  // Origin
  rig.keys.Enter();           // summary
  rig.keys.Esc();             // quit
  EXPECT_EQ(RunProgram(*rig.m, *rig.s), 0);
  // Keys left over would mean that the program ended before it had asked all its questions.
  EXPECT_TRUE(rig.keys.ScriptEmpty());

  for (const char* name : {"RUN1C.FA", "ShortSeq.fa", "LongSeq.fa", "ContmSeq.fa"}) {
    EXPECT_EQ(rig.dir.Read(std::string("WORK/") + name), Fixture(std::string("cleanup/") + name))
        << name;
  }
  EXPECT_EQ(rig.dir.Read("WORK/RUN1.FA"), raw) << "the input is untouched";
  EXPECT_EQ(rig.dir.List("WORK"),
            "ALPHA.JDB ALPHA.VDB ContmSeq.fa LongSeq.fa RUN1.FA RUN1C.FA ShortSeq.fa")
      << "no temporary file left, no SHORTSEQ.FA";
  // The origin is stored padded to its 8 columns, the width the clean header needs.
  EXPECT_EQ(rig.s->OriginName, "mouse   ");

  const std::string* dialog = ScreenWith(rig, "Are your sequences positive strand");
  // ScreenWith gives null when no recorded screen holds the text, so the test must stop here
  // before the pointer is used.
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::string> d = Rows(*dialog);
  const std::vector<std::string> want_dialog = {
      "You can remove contaminating sequences based on the presence",
      "of a particular sequence.",
      "",
      "Enter a sequence or press <Enter> to skip this option",
      "",
      "ACGN",
      "gattaca",
      "",
      "VELTA requires positive strand sequences",
      "Are your sequences positive strand: [Y] or [N]?",
      "",
  };
  // The list cleared the screen; the dialog goes on from the top.
  EXPECT_EQ(d[0], "");
  ExpectRows(d, want_dialog);

  const std::string* lengths = ScreenWith(rig, "Press <Enter> to name the output file");
  ASSERT_NE(lengths, nullptr);
  const std::vector<std::string> l = Rows(*lengths);
  // The two empty rows under the first question are the empty answer and the answer of two blanks.
  // Refused answers stay on the screen, which is why they appear among the expected rows.
  const std::vector<std::string> want_lengths = {
      "The sequences will be converted to the positive strand.",
      "",
      "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:",
      "",
      "",
      "abc",
      "12abc",
      "1001",
      "-1",
      "30",
      "",
      "Sequences shorter than 30 bases will be removed",
      "",
      "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:",
      "30",
      "0",
      "10000",
      " 90 and the rest",
      "",
      "Sequences longer than 90 bases will be removed",
      "",
      "Press <Enter> to name the output file containing the cleaned up sequences.",
  };
  ExpectRows(l, want_lengths);

  const std::string* refused = ScreenWith(rig, "is the name of a file");
  ASSERT_NE(refused, nullptr);
  const std::vector<std::string> r = Rows(*refused);
  EXPECT_EQ(r[1], "SHORTSEQ.FA is the name of a file this clean-up writes itself.");
  EXPECT_EQ(r[2], "Please choose another name.");

  const std::string* summary = ScreenWith(rig, "Finished processing");
  ASSERT_NE(summary, nullptr);
  const std::vector<std::string> sum = Rows(*summary);
  // The counts must add up to the total: 3 + 3 + 1 + 1 = 8. No figure follows "No. of sequences
  // analyzed:" because fewer than 1000 records were read.
  const std::vector<std::string> want_summary = {
      "Processing the sequences fromRUN1.FA",
      "",
      "This may take some time,  Be Patient!",
      "",
      "No. of sequences analyzed:",
      "",
      "Finished processing sequences from: RUN1.FA",
      "",
      "Total No. of sequences analyzed = 8",
      "",
      "3 clean sequences are in RUN1C.FA",
      "3 short sequences are in ShortSeq.FA.",
      "1 long sequences are in LongSeq.FA.",
      "1contaminating sequences are in ContmSeq.FA",
      "It's a good idea to back up these files at this time",
      "Press <Enter> to return to Main Menu",
      "",
  };
  ExpectRows(sum, want_summary);
}

// The q is not an answer and makes the prompt appear a second time, on row 8 below row 7. Esc then
// returns without clearing the screen.
TEST(CleanUpDialog, EscAtTheFirstPromptReturnsAtOnce) {
  Rig rig("WORK");
  AtMenu(rig);
  rig.keys.Type("q").Esc();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_EQ(rig.Row(1), "This routine will clean up your Fasta file for other routines");
  EXPECT_EQ(rig.Row(5), "Useless short and long sequences can be removed.");
  EXPECT_EQ(rig.Row(7), "Press <ENTER> to Continue or <ESC> to Return to the Main Menu");
  EXPECT_EQ(rig.Row(8), "Press <ENTER> to Continue or <ESC> to Return to the Main Menu");
  EXPECT_EQ(rig.Row(9), "") << "not cleared, nothing more";
}

// Keys up to the output name: no contaminant unless given, strand Y, 0..9999.
void ToTheName(Rig& rig, std::string_view contaminant = "") {
  // The fourth Enter takes the first file in the list, so a test using this helper needs its input
  // to sort first among the .FA files.
  rig.keys.Enter().Enter().Enter().Enter();  // go on, load, This.Dir.OK, the first file
  rig.keys.Type(contaminant).Enter();
  // The y is read as a single key, so the 0 after it is already the answer for the shortest
  // length.
  rig.keys.Type("y0\n9999\n");
  // This Enter opens the name dialog. The caller goes on from there, with a name, an origin choice
  // and Enter for the summary, or with Esc.
  rig.keys.Enter();
}

// The values 0 and 9999 mean no limit, and their message follows the answer directly. With real
// limits, as in the whole run above, an empty row stands between the two.
TEST(CleanUpDialog, NoLimitsAndPositiveStrandWriteNoEmptyLineBeforeTheirMessage) {
  Rig rig("WORK");
  rig.dir.Write("WORK/RUN1.FA", ">a\r\nACGT\r\n");
  rig.keys.RecordWaits(true);
  AtMenu(rig);
  ToTheName(rig);
  rig.keys.Type("out\n1").Enter();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  const std::string* screen = ScreenWith(rig, "Press <Enter> to name the output file");
  ASSERT_NE(screen, nullptr);
  ExpectRows(Rows(*screen),
             {
                 "Enter a sequence or press <Enter> to skip this option",
                 "",
                 "",
                 "",
                 "VELTA requires positive strand sequences",
                 "Are your sequences positive strand: [Y] or [N]?",
                 "",
                 "",
                 "What is the length of the SHORTEST useful RAW sequence[0 to 1000]:",
                 "0",
                 "No limit on minimum sequence length.",
                 "",
                 "What is the length of the LONGEST useful RAW sequence[>0 to 9999]:",
                 "9999",
                 "No limit on the maximum sequence length.",
                 "",
                 "Press <Enter> to name the output file containing the cleaned up "
                 "sequences.",
             });
}

TEST(CleanUpDialog, EscInTheNameDialogCreatesNothing) {
  Rig rig("WORK");
  rig.dir.Write("WORK/RUN1.FA", ">a\r\nACGT\r\n");
  rig.dir.Write("WORK/ShortSeq.fa", "old short\r\n");
  AtMenu(rig);
  // A contaminant is given so that ContmSeq.fa would be among the outputs too; the listing below
  // shows that it was not created either.
  ToTheName(rig, "ACGT");
  rig.keys.Esc();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.List("WORK"), "RUN1.FA ShortSeq.fa");
  EXPECT_EQ(rig.dir.Read("WORK/ShortSeq.fa"), "old short\r\n");
  // Leaving through Esc must also close the input, which belongs to the run state and would
  // otherwise stay open after the routine returns.
  EXPECT_FALSE(rig.s->InFile.IsOpen());
}

TEST(CleanUpDialog, NoFileChosenReturnsBeforeAnythingIsOpened) {
  Rig rig("WORK");
  AtMenu(rig);
  // With no file to pick, the routine returns after the third Enter; a further key would stay in
  // the script and fail the check below.
  rig.keys.Enter().Enter().Enter();  // go on, load, This.Dir.OK; no .FA file to pick
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_TRUE(rig.s->InputName.empty());
  EXPECT_EQ(rig.dir.List("WORK"), "");
}

// The single record is neither short nor long, and ACGT does not contain TTTT, so the side files
// that this run writes end up empty. An empty file in place of the old text shows that the target
// was replaced.
TEST(CleanUpDialog, SideFileRules) {
  struct Case {
    const char* name;
    const char* contaminant;
    bool contam_replaced;
  } cases[] = {
      {"without a contaminant ContmSeq.fa is not touched", "", false},
      {"with one it is replaced", "TTTT", true},
  };
  for (const Case& c : cases) {
    Rig rig("WORK");
    rig.dir.Write("WORK/RUN1.FA", ">a\r\nACGT\r\n");
    rig.dir.Write("WORK/ShortSeq.fa", "old short\r\n");
    rig.dir.Write("WORK/LongSeq.fa", "old long\r\n");
    rig.dir.Write("WORK/ContmSeq.fa", "old contaminated\r\n");
    AtMenu(rig);
    rig.keys.Enter().Enter().Enter();
    rig.keys.Down().Down().Enter();  // CONTMSEQ, LONGSEQ, RUN1, SHORTSEQ: the third
    rig.keys.Type(c.contaminant).Enter();
    rig.keys.Type("y0\n9999\n");
    rig.keys.Enter();
    rig.keys.Type("clean\n1").Enter();
    CleanUpSequences(*rig.m, *rig.s);
    EXPECT_TRUE(rig.keys.ScriptEmpty()) << c.name;
    // The side files are in the list as well, so this makes sure that the two Down keys really
    // reached RUN1.FA.
    EXPECT_EQ(rig.s->InputName, "RUN1.FA") << c.name;
    EXPECT_EQ(rig.dir.Read("WORK/ShortSeq.fa"), "") << c.name << ": replaced though empty";
    EXPECT_EQ(rig.dir.Read("WORK/LongSeq.fa"), "") << c.name;
    EXPECT_EQ(rig.dir.Read("WORK/ContmSeq.fa"), c.contam_replaced ? "" : "old contaminated\r\n")
        << c.name;
    EXPECT_EQ(rig.dir.Read("WORK/CLEAN.FA"),
              ">a" + std::string(12, ' ') + " |--------|No V      |No J    |-|0   |0   |\r\n")
        << c.name << ": 4 bases, all trimmed";
  }
}

// The name refused for ShortSeq.fa in the whole run is allowed here for ContmSeq.fa: without a
// contaminant the run does not write that side file, so the two cannot clash.
TEST(CleanUpDialog, ContaminantNamedCleanFileOnlyRefusedWhenWritten) {
  Rig rig("WORK");
  rig.dir.Write("WORK/RUN1.FA", ">a\r\nACGT\r\n");
  AtMenu(rig);
  ToTheName(rig);
  rig.keys.Type("contmseq\n1").Enter();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_TRUE(rig.dir.Exists("WORK/CONTMSEQ.FA")) << "no contaminant file in this run";
}

TEST(CleanUpDialog, InputAsItsOwnOutputAndASideFileAsInput) {
  // The raw file chosen as the clean output, then that run's ShortSeq.fa
  // cleaned again: outputs replace their targets only at the end.
  Rig rig("WORK");
  // With a minimum of 10, record a with 2 bases goes to ShortSeq.fa. Record b is clean and keeps
  // 30 - 25 = 5 of its bases.
  rig.dir.Write("WORK/RUN1.FA", ">a\r\nAC\r\n>b\r\n" + std::string(30, 'A') + "\r\n");
  AtMenu(rig);
  rig.keys.Enter().Enter().Enter().Enter();
  rig.keys.Enter().Type("y10\n9999\n").Enter();
  rig.keys.Enter().Key('Y');  // pick RUN1.FA from the list and accept the warning
  rig.keys.Key('1').Enter();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  const std::string header = " |--------|No V      |No J    |-|0   |0   |\r\n";
  EXPECT_EQ(rig.dir.Read("WORK/RUN1.FA"), ">b" + std::string(12, ' ') + header + "AAAAA\r\n");
  EXPECT_EQ(rig.dir.Read("WORK/ShortSeq.fa"), ">a\r\nAC\r\n");

  // The second run uses the same state as the first and must start afresh. Its minimum is 1, so
  // the 2 bases of record a now pass, and the trim then leaves the header alone.
  rig.keys.Enter().Enter().Enter();
  rig.keys.Down().Down().Enter();  // LONGSEQ.FA, RUN1.FA, SHORTSEQ.FA: the third
  rig.keys.Enter().Type("y1\n9999\n").Enter();
  rig.keys.Type("again\n1").Enter();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.s->InputName, "SHORTSEQ.FA");
  EXPECT_EQ(rig.dir.Read("WORK/AGAIN.FA"), ">a" + std::string(12, ' ') + header);
  // The input had no record under the new minimum, so the file just read is replaced by an empty
  // one.
  EXPECT_EQ(rig.dir.Read("WORK/ShortSeq.fa"), "") << "written after the input was read";
}

TEST(CleanUpDialog, InputWithoutHeaderWritesEmptyFiles) {
  Rig rig("WORK");
  rig.dir.Write("WORK/RUN1.FA", "ACGT\nACGT\n");
  rig.keys.RecordWaits(true);
  AtMenu(rig);
  ToTheName(rig);
  rig.keys.Type("out\n1").Enter();
  CleanUpSequences(*rig.m, *rig.s);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.Read("WORK/OUT.FA"), "");
  EXPECT_EQ(rig.dir.Read("WORK/ShortSeq.fa"), "");
  const std::string* summary = ScreenWith(rig, "Total No. of sequences analyzed = 0");
  EXPECT_NE(summary, nullptr);
}

TEST(CleanUpDialog, ProgressFigureAtTheRememberedPlace) {
  Rig rig("WORK");
  std::string raw;
  // 2000 is a whole thousand, so the last progress figure equals the total and can be checked on
  // the final screen.
  for (int i = 0; i < 2000; ++i) {
    raw += ">r\nACGT\n";
  }
  rig.dir.Write("WORK/RUN1.FA", raw);
  rig.keys.RecordWaits(true);
  AtMenu(rig);
  ToTheName(rig);
  rig.keys.Type("out\n1").Enter();
  CleanUpSequences(*rig.m, *rig.s);
  const std::string* summary = ScreenWith(rig, "Finished processing");
  ASSERT_NE(summary, nullptr);
  // The figure 2000 stands where 1000 stood before it. Had it been written after the older figure,
  // the text between the colon and the line end would be longer and this search would fail.
  EXPECT_NE(summary->find("No. of sequences analyzed: 2000\n\nFinished"), std::string::npos)
      << *summary;
  EXPECT_NE(summary->find("Total No. of sequences analyzed = 2000"), std::string::npos);
  EXPECT_NE(summary->find("2000 clean sequences are in OUT.FA\nIt's a good idea"),
            std::string::npos)
      << "count lines of 0 are left out";
}

}  // namespace
}  // namespace norva
