/*
 * Checks the clean-up batch on raw FASTA text: how records are shared out among the clean, short,
 * long and contaminated files, how clean headers are laid out and which bases are kept. Most tests
 * pass a raw string to RunClean, which writes it to a scratch directory, runs
 * CleanUpSequencesBatch over four outputs, closes them and reads them back. Fa, Bases and
 * CleanHeader build the expected bytes, so a comparison covers headers, line width and line ends
 * together. The oversized record has its own setup, because there the directory is examined after
 * a failed run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/clean_batch.h"
#include "platform/io_error.h"
#include "shell/run_state.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::Rig;

// The 33 characters that follow the origin in a clean header. The '>', the 13-character name, a
// blank, a bar and the 8-character origin come before them: 1 + 13 + 2 + 8 + 33 = 57, the size the
// Layout test demands.
constexpr std::string_view kBlankFields = "|No V      |No J    |-|0   |0   |";

// RunClean fills this by position, so the order of the members must match its return statement.
struct Outputs {
  std::string clean, short_, long_, contam;
};

// The limits are narrowed to int16_t, so an argument above 32767 would not survive. Tests that
// want the bases whole must set ChainChoice to '2', because the default takes 25 bases off the
// end.
CleanOptions Options(int min_len = 0, int max_len = 9999) {
  CleanOptions o;
  o.MinLen = static_cast<int16_t>(min_len);
  o.MaxLen = static_cast<int16_t>(max_len);
  o.OriginName = "--------";
  o.HeaderTemplate = kHeaderTemplate;
  return o;
}

// Runs the batch on `raw` and returns the four files' bytes.
Outputs RunClean(std::string_view raw, const CleanOptions& o, CleanCounts* counts = nullptr,
                 std::vector<int32_t>* figures = nullptr) {
  Rig rig;
  rig.dir.Write("RAW.FA", raw);
  InputFile in;
  rig.m->OpenRead(in, "C:\\RAW.FA");
  OutputFile clean, short_file, long_file, contam;
  rig.m->Create(clean, "C:\\CLEAN.FA");
  rig.m->Create(short_file, "C:\\ShortSeq.fa");
  rig.m->Create(long_file, "C:\\LongSeq.fa");
  rig.m->Create(contam, "C:\\ContmSeq.fa");
  CleanOutputs out{&clean, &short_file, &long_file, &contam};
  CleanCounts c = CleanUpSequencesBatch(*rig.s, o, in, out, [&](int32_t total) {
    if (figures != nullptr) {
      figures->push_back(total);
    }
  });
  // An output replaces its target only when it is closed, so the files must be closed before they
  // are read back.
  clean.Close();
  short_file.Close();
  long_file.Close();
  contam.Close();
  if (counts != nullptr) {
    *counts = c;
  }
  return {rig.dir.Read("CLEAN.FA"), rig.dir.Read("ShortSeq.fa"), rig.dir.Read("LongSeq.fa"),
          rig.dir.Read("ContmSeq.fa")};
}

// A record as the writer lays it out: header, then lines of 60.
std::string Fa(std::string_view header, std::string_view bases) {
  std::string r = std::string(header) + "\r\n";
  // With no bases the loop does not run, and the record is its header line alone with no empty
  // line after it. 130 bases give lines of 60, 60 and 10.
  for (std::size_t i = 0; i < bases.size(); i += 60) {
    r += std::string(bases.substr(i, 60)) + "\r\n";
  }
  return r;
}

// Repeats the unit and cuts the result at n: Bases(26, "GATC") is six whole units and then GA. The
// unit must not be empty, or the loop would not end.
std::string Bases(std::size_t n, std::string_view unit = "ACGT") {
  std::string b;
  while (b.size() < n) {
    b += unit;
  }
  b.resize(n);
  return b;
}

// The name must come already padded to 13 characters, since nothing here pads it.
std::string CleanHeader(std::string_view name13) {
  return ">" + std::string(name13) + " |--------" + std::string(kBlankFields);
}

// Counting '>' as position 1, the name keeps positions 2 to 6, 9 to 12 and 15 to 18 of the raw
// header. The first case therefore loses XX, YY and all that follows M.
TEST(CleanHeader, Layout) {
  struct Case {
    const char* raw;
    const char* origin;
    std::string want;
  } cases[] = {
      {">ABCDEXXFGHIYYJKLMZZZ", "--------",
       ">ABCDEFGHIJKLM |--------|No V      |No J    |-|0   |0   |"},
      {">ABCDEXXFGHIYYJKLM", "mouse   ", ">ABCDEFGHIJKLM |mouse   " + std::string(kBlankFields)},
      // Short raw headers are padded to 18 first, so the fields stay in place.
      {">AB", "--------", ">AB" + std::string(11, ' ') + " |--------" + std::string(kBlankFields)},
      {">ABCDEXXFG", "--------",
       ">ABCDEFG" + std::string(6, ' ') + " |--------" + std::string(kBlankFields)},
      {">", "--------", ">" + std::string(13, ' ') + " |--------" + std::string(kBlankFields)},
      // An Origin shorter than 8 still fills its 8 columns.
      {">ABCDEXXFGHIYYJKLM", "", ">ABCDEFGHIJKLM |        " + std::string(kBlankFields)},
  };
  for (const Case& c : cases) {
    Text80 h;
    BuildCleanHeader(c.raw, c.origin, kHeaderTemplate, h);
    EXPECT_EQ(h.View(), c.want) << c.raw;
    EXPECT_EQ(h.size(), 57u) << c.raw;
  }
}

// Both limits are inclusive: with 100 and 500, records of exactly 100 and 500 bases are clean,
// while 99 is short and 501 is long. Short and long records keep their raw header; only clean ones
// get the new layout.
TEST(CleanPipeline, LengthBoundaries) {
  const std::string raw = ">r99\r\n" + Bases(99) + "\r\n>r100\r\n" + Bases(100) + "\r\n>r500\r\n" +
                          Bases(500) + "\r\n>r501\r\n" + Bases(501) + "\r\n";
  CleanOptions o = Options(100, 500);
  o.ChainChoice = '2';  // no trim, to see the bases whole
  CleanCounts c;
  Outputs out = RunClean(raw, o, &c);
  EXPECT_EQ(out.short_, Fa(">r99", Bases(99)));
  EXPECT_EQ(out.long_, Fa(">r501", Bases(501)));
  EXPECT_EQ(out.clean, Fa(CleanHeader("r100         "), Bases(100)) +
                           Fa(CleanHeader("r500         "), Bases(500)));
  EXPECT_EQ(out.contam, "");
  EXPECT_EQ(c.CleanCount, 2);
  EXPECT_EQ(c.ShortCount, 1);
  EXPECT_EQ(c.LongCount, 1);
  EXPECT_EQ(c.TotalCount, 4);
}

// Turning reverses the record and complements its bases; the trim then drops the last 25. TTTTT
// and 25 C become 25 G and AAAAA, which leaves GGGGG. Trimming before the turn would have left
// AAAAA instead.
TEST(CleanPipeline, TrimAfterTheStrandTurn) {
  struct Case {
    const char* name;
    std::string bases;
    bool convert;
    char chain;
    std::string want;  // the clean record's bases
  } cases[] = {
      {"turned, no trim", "AACCGT", true, '2', "ACGGTT"},
      {"25 bases or fewer leave the header alone", Bases(25), false, '1', ""},
      {"fewer than 25", "ACG", true, '1', ""},
      {"26 bases keep one", Bases(26, "GATC"), false, '1', "G"},
      {"trim drops the end of the turned record", "TTTTT" + Bases(25, "C"), true, '1',
       Bases(5, "G")},
      {"lower case keeps its case, other bytes only move", "acgtNx", true, '2', "xNacgt"},
  };
  for (const Case& c : cases) {
    CleanOptions o = Options();
    o.ConvertStrand = c.convert;
    o.ChainChoice = c.chain;
    Outputs out = RunClean(">rec\r\n" + c.bases + "\r\n", o);
    EXPECT_EQ(out.clean, Fa(CleanHeader("rec          "), c.want)) << c.name;
  }
}

// The revcomp record holds TGTAATC, so GATTACA appears in it only after the turn. It still counts
// as clean, which fixes the order: length first, then contaminant, then turn. The atend record has
// exactly 10 bases, the minimum, and its match ends on the last base.
TEST(CleanPipeline, ContaminantTestedOnTheRecordAsRead) {
  CleanOptions o = Options(10, 9999);
  o.Contaminant = "GATTACA";
  o.ConvertStrand = true;
  o.ChainChoice = '2';
  const std::string raw =
      ">hit\r\nCCCCGATTACACCCC\r\n"
      ">mismatch\r\nCCCCGATTACCCCCC\r\n"
      ">revcomp\r\nCCCCTGTAATCCCCC\r\n"
      ">lower\r\nccccgattacacccc\r\n"
      ">mixed\r\nCCCCgAtTaCaCCCC\r\n"
      ">shortcont\r\nGATTACA\r\n"
      ">atend\r\nCCCGATTACA\r\n";
  CleanCounts c;
  Outputs out = RunClean(raw, o, &c);
  EXPECT_EQ(out.contam, Fa(">hit", "CCCCGATTACACCCC") + Fa(">lower", "ccccgattacacccc") +
                            Fa(">mixed", "CCCCgAtTaCaCCCC") + Fa(">atend", "CCCGATTACA"))
      << "unchanged, not turned; case aside";
  EXPECT_EQ(out.short_, Fa(">shortcont", "GATTACA")) << "short wins over contaminated";
  EXPECT_EQ(out.clean, Fa(CleanHeader("mismah       "), "GGGGGGTAATCGGGG") +
                           Fa(CleanHeader("revco        "), "GGGGGATTACAGGGG"));
  EXPECT_EQ(c.ContamCount, 4);
}

TEST(CleanPipeline, LineEndsGiveTheSameBytes) {
  // Under the limits 30 and 100 the 130 bases are long, the 40 are clean and the 0 are short, so
  // one input reaches three files. The line before the first header belongs to no record.
  const std::string lines[] = {
      "junk before", ">ABCDEXXFGHIYYJKLMZZZ", Bases(130), ">two", Bases(40, "TTG"), ">three", ""};
  auto join = [&](std::string_view end) {
    std::string r;
    for (const std::string& l : lines) {
      r += l + std::string(end);
    }
    return r;
  };
  CleanOptions o = Options(30, 100);
  o.ConvertStrand = true;
  Outputs crlf = RunClean(join("\r\n"), o);
  Outputs lf = RunClean(join("\n"), o);
  Outputs cr = RunClean(join("\r"), o);
  EXPECT_EQ(lf.clean, crlf.clean);
  EXPECT_EQ(lf.long_, crlf.long_);
  EXPECT_EQ(lf.short_, crlf.short_);
  EXPECT_EQ(cr.clean, crlf.clean);
  EXPECT_EQ(crlf.long_, Fa(">ABCDEXXFGHIYYJKLMZZZ", Bases(130)));
  // The 40 bases turn into ACAACA and so on, and the default trim leaves 40 - 25 = 15 of them.
  EXPECT_EQ(crlf.clean, Fa(CleanHeader("two          "), Bases(15, "ACA")));
  EXPECT_EQ(crlf.short_, Fa(">three", "")) << "the empty last line is a record of 0 bases";
}

TEST(CleanPipeline, LongRecordsReachTheLongFileWhole) {
  const std::string big = Bases(25000, "ACGTTGCA");
  CleanCounts c;
  Outputs out = RunClean(">big\n" + big + "\n>ok\nACGT\n", Options(0, 1000), &c);
  EXPECT_EQ(out.long_, Fa(">big", big));
  EXPECT_EQ(c.LongCount, 1);
  EXPECT_EQ(c.CleanCount, 1);
}

TEST(CleanPipeline, ARecordBeyondWhatWeHoldEndsTheRunAndReplacesNothing) {
  Rig rig;
  // The 999 and 2 bases of the second record add up to 1001, one more than the buffer may hold,
  // and neither line exceeds the limit alone.
  rig.s->SeqBuf.SetMaxLength(1000);
  rig.dir.Write("RAW.FA", ">r1\nACGT\n>huge\n" + Bases(999) + "\n" + Bases(2) + "\n>r3\nAC\n");
  for (const char* name : {"CLEAN.FA", "ShortSeq.fa", "LongSeq.fa"}) {
    rig.dir.Write(name, "old");
  }
  int code = 0;
  std::string message;
  try {
    // The files live inside the try block, so they are destroyed, unclosed, before the handler
    // runs and before the directory is examined below.
    InputFile in;
    rig.m->OpenRead(in, "C:\\RAW.FA");
    OutputFile clean, short_file, long_file;
    rig.m->Create(clean, "C:\\CLEAN.FA");
    rig.m->Create(short_file, "C:\\ShortSeq.fa");
    rig.m->Create(long_file, "C:\\LongSeq.fa");
    CleanUpSequencesBatch(*rig.s, Options(0, 100), in, {&clean, &short_file, &long_file, nullptr});
    clean.Close();
    short_file.Close();
    long_file.Close();
  } catch (const ProgramExit& e) {
    code = e.code;
    message = e.message;
  }
  EXPECT_EQ(code, kErrHeapOverflow);
  EXPECT_NE(message.find("(record \">huge\" holds more than 1000 bases): C:\\RAW.FA ("),
            std::string::npos)
      << message;
  for (const char* name : {"CLEAN.FA", "ShortSeq.fa", "LongSeq.fa"}) {
    EXPECT_EQ(rig.dir.Read(name), "old") << name;
  }
  EXPECT_EQ(rig.dir.List(), "CLEAN.FA LongSeq.fa RAW.FA ShortSeq.fa") << "no temporary left";
}

TEST(CleanPipeline, InputWithoutHeaderWritesNothing) {
  for (const char* raw : {"", "ACGT\r\nACGT\r\n", "\r\n\r\n"}) {
    CleanCounts c;
    // Starting from -1 shows that the 0 expected below was really set by the run.
    c.TotalCount = -1;
    Outputs out = RunClean(raw, Options(), &c);
    EXPECT_EQ(c.TotalCount, 0) << raw;
    EXPECT_EQ(out.clean + out.short_ + out.long_ + out.contam, "") << raw;
  }
}

TEST(CleanPipeline, HeaderOnlyFileIsOneRecord) {
  CleanCounts c;
  Outputs out = RunClean("x\r\n>last", Options(1, 9999), &c);
  EXPECT_EQ(c.TotalCount, 1);
  EXPECT_EQ(out.short_, ">last\r\n");
}

TEST(CleanPipeline, WrappedAndHeaderOnlyRecordsAreWhole) {
  CleanCounts c;
  // With limits 3 and 6, a has 8 bases and is long, e has 6 and is clean, and b, c and d with 0, 2
  // and 0 are short.
  CleanOptions o = Options(3, 6);
  o.ChainChoice = '2';
  // A wrapped record is one record; a header after a header and the header on
  // the last line are records of 0 bases.
  Outputs out = RunClean(">a\r\nAAAA\r\nCCCC\r\n>b\r\n>c\r\nGG\r\n>e\r\nACGT\r\nAC\r\n>d", o, &c);
  EXPECT_EQ(out.long_, Fa(">a", "AAAACCCC"));
  EXPECT_EQ(out.short_, Fa(">b", "") + Fa(">c", "GG") + Fa(">d", ""));
  EXPECT_EQ(out.clean, Fa(CleanHeader("e            "), "ACGTAC"));
  EXPECT_EQ(c.TotalCount, 5);
}

TEST(CleanPipeline, ProgressAtEveryThousand) {
  std::string raw;
  for (int i = 0; i < 2500; ++i) {
    raw += ">r\nACGT\n";
  }
  std::vector<int32_t> figures;
  CleanCounts c;
  RunClean(raw, Options(), &c, &figures);
  // The callback fires on whole thousands only, so the final 2500 is not reported through it; the
  // full total comes from the counts.
  EXPECT_EQ(figures, (std::vector<int32_t>{1000, 2000}));
  EXPECT_EQ(c.TotalCount, 2500);
  figures.clear();
  raw.clear();
  for (int i = 0; i < 999; ++i) {
    raw += ">r\nACGT\n";
  }
  RunClean(raw, Options(), &c, &figures);
  EXPECT_TRUE(figures.empty());
  EXPECT_EQ(c.TotalCount, 999);
}

}  // namespace
}  // namespace norva
