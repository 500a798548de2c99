/*
 * Checks how a query picks records out of a FASTA file, from the query text to the finished file.
 * SplitQuery turns the text into one or two terms with a connector, TermMatches tries a term on
 * the record held in the run state, and ExtractSubsetBatch does so over a whole input and writes
 * the hits. The lower tests fill the run state by hand, RunOn drives the batch on a text, and the
 * dialog tests reach the same work through scripted keys at the menu. Header terms look at
 * CurHeader, DNA terms at SeqBuf, whose bases start at place 1 and are bounded by SeqLen.
 */
#include "subset/subset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/run_state.h"
#include "shell/sequence.h"
#include "subset/subset_batch.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::AtMenu;
using test::Fixture;
using test::Rig;
using test::RunMenuKey;
using test::ScreenWith;

// An annotated header built by hand, field by field.
std::string Annot(std::string_view name13, std::string_view v10, std::string_view j8, char code,
                  std::string_view ends9, std::string_view tail) {
  // Nothing is padded here: callers pass fields of exactly 13, 10, 8 and 9 characters. With those
  // widths the V field starts at offset 25, the J field at 36 and the code at 45, counting the ">"
  // as 0.
  std::string h = ">" + std::string(name13) + " |mouse   |" + std::string(v10) + "|" +
                  std::string(j8) + "|" + code + "|" + std::string(ends9) + "|" + std::string(tail);
  return h;
}

// A term is DNA if it begins with "{", and then loses its first and last characters. In "[a][OR]b"
// the first "[" is at 0 and the first "]" at 2, so the first term is empty and the second is
// "[OR]b". In "x]y[OR]z" the first "]" comes before the first "[", so the "y" lands in both terms.
TEST(SubsetQuery, Split) {
  struct Case {
    std::string query;
    std::string s1;
    bool dna1;
    std::string s2;
    bool dna2;
    int terms;
    Connector conn;
  } cases[] = {
      {"|O|[OR]|T|", "|O|", false, "|T|", false, 2, Connector::Or},
      {"AV09[AND]AJ17", "AV09", false, "AJ17", false, 2, Connector::And},
      {"{GGATCC}", "GGATCC", true, "", false, 1, Connector::Or},
      {"{GGATCC}[AND]AJ17", "GGATCC", true, "AJ17", false, 2, Connector::And},
      {"AJ17[AND]{GGATCC}", "AJ17", false, "GGATCC", true, 2, Connector::And},
      // Nothing is trimmed around a connector.
      {"AV09 [AND] AJ17", "AV09 ", false, " AJ17", false, 2, Connector::And},
      // The connectors are upper case only.
      {"AV09[and]AJ17", "AV09[and]AJ17", false, "", false, 1, Connector::Or},
      {"av09", "av09", false, "", false, 1, Connector::Or},
      // AND wins anywhere; the second term runs from the first "]" to the end.
      {"A[OR]B[AND]C", "A", false, "B[AND]C", false, 2, Connector::And},
      {"A[AND]B[OR]C", "A", false, "B[OR]C", false, 2, Connector::And},
      // The first "[" and the first "]" split, wherever they are.
      {"x]y[OR]z", "x]y", false, "y[OR]z", false, 2, Connector::Or},
      {"[a][OR]b", "", false, "[OR]b", false, 2, Connector::Or},
      {"", "", false, "", false, 1, Connector::Or},
      {"[OR]", "", false, "", false, 2, Connector::Or},
      {"{}", "", true, "", false, 1, Connector::Or},
      // The last character goes whatever it is.
      {"{ACGT", "ACG", true, "", false, 1, Connector::Or},
      {"{", "", true, "", false, 1, Connector::Or},
      {"{AC}}[OR]{G}", "AC}", true, "G", true, 2, Connector::Or},
      {" {AC}", " {AC}", false, "", false, 1, Connector::Or},
  };
  for (const Case& c : cases) {
    SubsetQuery q = SplitQuery(c.query);
    EXPECT_EQ(q.S1.View(), c.s1) << c.query;
    EXPECT_EQ(q.S1Dna, c.dna1) << c.query;
    EXPECT_EQ(q.S2.View(), c.s2) << c.query;
    EXPECT_EQ(q.S2Dna, c.dna2) << c.query;
    EXPECT_EQ(q.TermCount, c.terms) << c.query;
    // With one term there is nothing to join, so the connector in those rows of the table is not
    // checked.
    if (c.terms == 2) {
      EXPECT_EQ(q.Conn, c.conn) << c.query;
    }
  }
}

TEST(SubsetQuery, TermsMatchTheRecord) {
  const std::string head =
      Annot("RUN1 SEQ00001", "09AV09S1  ", "17AJ17  ", 'O', " 120| 164", "CDR3 out of frame");
  const std::string past80 = head + std::string(80, 'x') + "TAIL";
  // The "`" and "{" rows guard the case folding: "@" and "`", like "[" and "{", differ by the same
  // bit as an upper and a lower case letter, so setting that bit on every byte would give false
  // hits.
  struct Case {
    std::string header;
    std::string bases;
    std::string term;
    bool dna;
    bool want;
  } cases[] = {
      {head, "ACGT", "|O|", false, true},
      {head, "ACGT", "|T|", false, false},
      {head, "ACGT", "AV09", false, true},
      {head, "ACGT", "av09", false, false},
      {head, "ACGT", ">RUN1", false, true},    // the ">" is part of the line
      {head, "ACGT", "", false, false},        // an empty header term matches nothing
      {past80, "ACGT", "TAIL", false, false},  // the header is cut at 80
      {head, "TTGGATCCAA", "GGATCC", true, true},
      {head, "TTGGATCCAA", "ggatcc", true, true},  // bases of either case
      {head, "ttGGatCCaa", "GGATCC", true, true},
      {head, "ttGGatCCaa", "ttggatccaa", true, true},
      {head, "A@C[", "`", true, false},  // only letters have a case
      {head, "A@C[", "{", true, false},
      {head, "A@C[", "C[", true, true},
      {head, "TTGGATCCAA", "TTGGATCCAA", true, true},
      {head, "TTGGATCCAA", "TTGGATCCAAA", true, false},  // no hit past the end
      {head, "TTGGATCCAA", "AAGGATCC", true, false},     // stored strand only
      {head, "", "", true, true},                        // {} matches every record
      {head, "ACGT", "|O|", true, false},                // header text is not bases
  };
  for (const Case& c : cases) {
    // A new Rig for each case, so no bases of an earlier, longer record lie behind the current
    // one.
    Rig rig;
    RunState& s = *rig.s;
    s.CurHeader = c.header;
    // Bases go in from place 1, and SeqLen has to be set to match, since it marks where the record
    // ends.
    s.SeqBuf.Put(1, c.bases.data(), static_cast<int32_t>(c.bases.size()));
    s.SeqLen = static_cast<int32_t>(c.bases.size());
    EXPECT_EQ(TermMatches(s, c.term, c.dna), c.want) << c.term << " dna=" << c.dna;
  }
}

// The DNA rule is FindApprox(1, SeqLen, term, 0) != 0, however the search is
// done: motifs cut from every place of records of every length up to 70, as
// they are and with one byte changed, the 0 filler included.
TEST(SubsetQuery, DnaTermAgreesWithTheMotifSearch) {
  Rig rig;
  RunState& s = *rig.s;
  // A fixed seed makes each run test the same sequences, so a failure can be repeated.
  uint32_t x = 12345;
  int hits = 0;
  int misses = 0;
  for (int32_t len = 0; len <= 70; ++len) {
    std::string seq;
    for (int32_t i = 0; i < len; ++i) {
      x = x * 1103515245u + 12345u;
      // Takes two bits from the upper half, because the low bits of such a generator repeat after
      // a few steps. Two letters in both cases make chance repeats of a motif common.
      seq += "ACac"[(x >> 16) & 3];
    }
    // Reset is given the length of the record still in the buffer, so SeqLen may change only after
    // this call.
    s.SeqBuf.Reset(s.SeqLen);
    s.SeqBuf.Put(1, seq.data(), len);
    s.SeqLen = len;
    for (int32_t start = 0; start <= len; ++start) {
      // The bound lets a motif reach one place past the last base, onto the 0 appended below. With
      // len 5, start 3 and L 3 it is the last two bases and the 0; with len 0 it is the 0 alone.
      for (int32_t L = 1; L <= 20 && start + L <= len + 1; ++L) {
        std::string motif = std::string(seq).append(1, '\0').substr(start, L);
        for (int variant = 0; variant < 3; ++variant) {
          std::string m = motif;
          // Turns a final "c" into "A", a real change, but a final "a" into "A", a change of case
          // only that must still match.
          if (variant == 1) {
            m.back() = m.back() == 'A' ? 'C' : 'A';
          } else if (variant == 2) {
            // "G" is never drawn for the sequence, so this variant differs at its very first byte.
            m[0] = 'G';
          }
          // The plain search with no mismatches allowed is the yardstick; it gives 0 for no hit,
          // which is free to mean that because places count from 1.
          const bool want = FindApprox(s, 1, s.SeqLen, m, 0) != 0;
          ASSERT_EQ(TermMatches(s, m, true), want) << "len " << len << " motif " << m;
          (want ? hits : misses)++;
        }
      }
    }
  }
  // Both outcomes must have come up, or the agreement above would prove little.
  EXPECT_GT(hits, 0);
  EXPECT_GT(misses, 0);
}

struct SubsetResult {
  SubsetCounts counts;
  std::string out;
  std::vector<int32_t> progress;
};

// Runs the batch on a text as the whole input file and hands back the counts, the output and each
// progress figure in the order it was reported.
SubsetResult RunOn(std::string_view content, std::string_view query) {
  Rig rig;
  rig.dir.Write("IN.FA", content);
  InputFile in;
  OutputFile out;
  rig.m->OpenRead(in, "C:\\IN.FA");
  rig.m->Create(out, "C:\\OUT.FA");
  SubsetResult r;
  r.counts = ExtractSubsetBatch(*rig.s, in, out, SplitQuery(query),
                                [&](int32_t n) { r.progress.push_back(n); });
  in.Close();
  // Closed before the file is read back, so that the output is complete on disk.
  out.Close();
  r.out = rig.dir.Read("OUT.FA");
  return r;
}

// Five annotated records: codes P, O, T, U, O; V and J names vary.
std::string FiveRecords() {
  // The records end their lines in different ways, CR LF, LF alone and CR alone, and the reader
  // has to take all of them within one file.
  std::string f;
  f += Annot("RUN1 SEQ00001", "09AV09S1  ", "17AJ17  ", 'P', " 120| 164", "CAVS") + "\r\n";
  // Places 10 to 12 are "CAC" and the next line adds "GT", so "CACGT" is found only if the lines
  // are joined without their line end.
  f += "ACGTGGATCCAC\r\nGT\r\n";
  f += Annot("RUN1 SEQ00002", "09AV09    ", "18AJ18  ", 'O', " 120| 163", "CDR3 out of frame") +
       "\n";
  f += "TTTT\n";
  f += Annot("RUN1 SEQ00003", "02AV02    ", "17AJ17  ", 'T', " 120| 164", "CA*S") + "\r";
  f += "GGATCC\r";
  f += Annot("RUN1 SEQ00004", "No V      ", "No J    ", 'U', "   0|   0", "V +/- J not identifed") +
       "\r\n";
  f += "AAAA\r\n";
  f += Annot("RUN1 SEQ00005", "09AV09    ", "17AJ17  ", 'O', "  97| 141", "CDR3 out of frame") +
       "\r\n";
  f += "CCCC";  // no line end at the end of the file
  return f;
}

std::vector<std::string> Headers(const std::string& fasta) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while ((pos = fasta.find('>', pos)) != std::string::npos) {
    // Relies on the CR LF that the output has whatever the input used. Going on from the line's
    // end keeps a ">" inside a header from counting as another record.
    std::size_t end = fasta.find("\r\n", pos);
    // In ">RUN1 SEQ00001" offset 10 is the second of the five digits, which gives "0001".
    out.push_back(fasta.substr(pos + 10, 4));  // the sequence number of the name
    pos = end;
  }
  return out;
}

// The bars in "|O|" tie the letter to the code field, so an "O" elsewhere in the header is no hit.
// "AV09 [AND] AJ17" finds nothing because its second term is " AJ17" with the space, while the J
// field has digits right before "AJ17".
TEST(SubsetRun, QueriesOnAnAnnotatedFile) {
  struct Case {
    const char* query;
    std::vector<std::string> want;
  } cases[] = {
      {"|O|[OR]|T|", {"0002", "0003", "0005"}},
      {"AV09[AND]AJ17", {"0001", "0005"}},
      {"{GGATCC}", {"0001", "0003"}},
      {"{GGATCC}[AND]AJ17", {"0001", "0003"}},
      {"AJ17[AND]{GGATCC}", {"0001", "0003"}},
      {"{GGATCC}[OR]|U|", {"0001", "0003", "0004"}},
      {"{CACGT}", {"0001"}},  // a hit across two sequence lines
      {"", {}},
      {"{}", {"0001", "0002", "0003", "0004", "0005"}},
      {"AV09 [AND] AJ17", {}},
      {"{CCCC}", {"0005"}},  // the last line of the file counts
  };
  for (const Case& c : cases) {
    SubsetResult r = RunOn(FiveRecords(), c.query);
    EXPECT_EQ(Headers(r.out), c.want) << c.query;
    // All five are counted as read even when the query selects none.
    EXPECT_EQ(r.counts.ReadCount, 5) << c.query;
    EXPECT_EQ(r.counts.WrittenCount, static_cast<int32_t>(c.want.size())) << c.query;
  }
}

TEST(SubsetRun, WrittenRecordsAreExactCopiesRewrappedAt60) {
  const std::string head =
      Annot("RUN1 SEQ00001", "09AV09S1  ", "17AJ17  ", 'P', " 120| 164", "CAV");
  // 300 and 900 bases on two lines: nothing is cut at 255 or at 1000.
  std::string a(300, 'A'), c(900, 'C');
  // A different last base shows up a sequence that lost its end or had it cut.
  c[899] = 'G';
  // The first record has no "X" in its header and is taken for "AAAC" at places 298 to 301, across
  // its two input lines. The second is taken for the "X" added to its header, and the text before
  // the first header is dropped.
  SubsetResult r =
      RunOn("junk before\r\n" + head + "\r\n" + a + "\r\n" + c + "\r\n" + head + "X\r\nT\r\n",
            "X[OR]{AAAC}");
  std::string want = head + "\r\n";
  const std::string bases = a + c;
  // 1200 bases make 20 full lines of 60, so this also checks that no empty line follows an exact
  // multiple.
  for (std::size_t i = 0; i < bases.size(); i += 60) {
    want += bases.substr(i, 60) + "\r\n";
  }
  want += head + "X\r\nT\r\n";
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.counts.WrittenCount, 2);
}

// "{}" matches every record there is, so an empty output here means that no record was found at
// all.
TEST(SubsetRun, InputWithNoHeaderGivesAnEmptyOutput) {
  for (std::string content : {"", "ACGT\r\nTTTT\r\n", "\r\n\r\n"}) {
    SubsetResult r = RunOn(content, "{}");
    EXPECT_EQ(r.out, "") << content;
    EXPECT_EQ(r.counts.ReadCount, 0) << content;
    EXPECT_EQ(r.counts.WrittenCount, 0) << content;
  }
}

// A record without bases is written as its header line alone, with no empty sequence line, and
// gains the line end it lacked.
TEST(SubsetRun, OnlyHeaderOnTheLastLineIsOneRecord) {
  SubsetResult r = RunOn("x\r\n>RUN1 SEQ00001", "RUN1");
  EXPECT_EQ(r.out, ">RUN1 SEQ00001\r\n");
  EXPECT_EQ(r.counts.ReadCount, 1);
}

TEST(SubsetRun, ProgressEveryThousandRecords) {
  std::string f;
  for (int i = 0; i < 2500; ++i) {
    // Three records in every ten carry the mark, which makes 750 of 2500.
    f += ">r" + std::to_string(i) + (i % 10 < 3 ? " hit" : "") + "\nACGT\n";
  }
  SubsetResult r = RunOn(f, " hit");
  // Figures follow the records read, not those written, since only 750 are written. The last 500
  // make no full thousand and are not reported.
  EXPECT_EQ(r.progress, (std::vector<int32_t>{1000, 2000}));
  EXPECT_EQ(r.counts.ReadCount, 2500);
  EXPECT_EQ(r.counts.WrittenCount, 750);
}

TEST(SubsetDialog, WholeRunMatchesTheHandBuiltFile) {
  Rig rig("WORK");
  AtMenu(rig);
  rig.dir.Write("WORK/ANNOT.FA", Fixture("exports/ANNOT.FA"));
  rig.keys.Key('3');                          // menu
  rig.keys.Type("a").Enter();                 // introduction: only Enter or Esc
  rig.keys.Type("{CATCCG}[OR]AV02").Enter();  // the query
  rig.keys.Key('x');                          // any key after the echo
  rig.keys.Type("q").Enter();                 // choose the input: only Enter
  rig.keys.Enter();                           // This.Dir.OK at C:\WORK
  rig.keys.Enter();                           // ANNOT.FA
  rig.keys.Enter();                           // choose the output
  rig.keys.Enter();                           // This.Dir.OK
  rig.keys.Type("SUB").Enter();               // a new name, .FA added
  rig.keys.Enter();                           // summary
  RunMenuKey(rig);
  EXPECT_TRUE(rig.keys.ScriptEmpty());
  EXPECT_EQ(rig.dir.Read("WORK/SUB.FA"), Fixture("subset/SUB.FA"));
  EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA SUB.FA") << "no temporary file left";

  // The echo shows the DNA term without its braces, as the split left it.
  const std::string* echo = ScreenWith(rig, "S1=CATCCG  S2=AV02");
  ASSERT_NE(echo, nullptr);
  const std::string* summary = ScreenWith(rig, "8 sequences were analyzed from ANNOT.FA\n");
  ASSERT_NE(summary, nullptr);
  // Eight records never reach the first progress step, so the label stands with no figure after
  // it.
  EXPECT_NE(summary->find("No. of sequences analyzed:\n\n8 sequences were analyzed from "
                          "ANNOT.FA\n3 sequences were output to file SUB.FA\n\nPress <Enter> to "
                          "continue or <Esc> to return to Main menu."),
            std::string::npos)
      << *summary;
  EXPECT_EQ(rig.Screen(), std::string(24, '\n')) << "cleared on the way out";
}

// Leaves the dialog at three depths: before a file is chosen, after the input was picked but
// before the output has a name, and when there is no input to pick. In each the input must not
// stay open, and the second also must leave no new file behind.
TEST(SubsetDialog, EscapesReturnToTheMenuWithoutAFile) {
  {
    Rig rig("WORK");
    AtMenu(rig);
    rig.dir.Write("WORK/ANNOT.FA", Fixture("exports/ANNOT.FA"));
    rig.keys.Key('3').Esc();  // Esc at the introduction
    RunMenuKey(rig);
    EXPECT_TRUE(rig.keys.ScriptEmpty());
    EXPECT_FALSE(rig.s->InFile.IsOpen());
  }
  {
    Rig rig("WORK");
    AtMenu(rig);
    rig.dir.Write("WORK/ANNOT.FA", Fixture("exports/ANNOT.FA"));
    rig.keys.Key('3').Enter().Type("AV02").Enter().Key(' ');
    rig.keys.Enter().Enter().Enter();  // input chosen
    // Accepts the output step and the directory, then backs out while the name is being typed.
    rig.keys.Enter().Enter().Esc();    // Esc in the new name
    RunMenuKey(rig);
    EXPECT_TRUE(rig.keys.ScriptEmpty());
    EXPECT_FALSE(rig.s->InFile.IsOpen());
    EXPECT_FALSE(rig.s->OutFile.IsOpen());
    EXPECT_EQ(rig.dir.List("WORK"), "ANNOT.FA");
  }
  {
    Rig rig("WORK");
    AtMenu(rig);
    rig.keys.Key('3').Enter().Type("AV02").Enter().Key(' ');
    rig.keys.Enter().Enter();  // no *.FA file: PickFile gives nothing
    RunMenuKey(rig);
    EXPECT_TRUE(rig.keys.ScriptEmpty());
    EXPECT_FALSE(rig.s->InFile.IsOpen());
  }
}

TEST(SubsetDialog, ProgressFigureInSevenCharacters) {
  Rig rig("WORK");
  AtMenu(rig);
  std::string f;
  for (int i = 0; i < 2500; ++i) {
    f += ">r" + std::to_string(i) + "\r\nACGT\r\n";
  }
  rig.dir.Write("WORK/MANY.FA", f);
  rig.keys.Key('3').Enter().Type("{GT}").Enter().Key(' ');
  // Five Enters cover the input step, its directory, the file, the output step and its directory;
  // after the name, one Enter confirms it and the last closes the summary.
  rig.keys.Enter().Enter().Enter().Enter().Enter().Type("OUT").Enter().Enter();
  RunMenuKey(rig);
  const std::string* summary = ScreenWith(rig, "2500 sequences were analyzed from MANY.FA");
  ASSERT_NE(summary, nullptr);
  // After the colon come one space and 2000 padded to seven characters. The figure stays at the
  // last full thousand, while the summary gives the true total of 2500.
  EXPECT_NE(summary->find("\nNo. of sequences analyzed:    2000\n"), std::string::npos) << *summary;
  // "GT" lies in every "ACGT", so all the records are written.
  EXPECT_NE(summary->find("\n2500 sequences were output to file OUT.FA\n"), std::string::npos);
}

}  // namespace
}  // namespace norva
