/*
 * Checks the reader that splits FASTA text into headers and joined bases, and the writer that puts
 * a record out in lines of 60. Reading has a fixed order: PrimeFastaInput finds the first header,
 * then each successful ReadFastaRecord call fills CurHeader, SeqBuf and SeqLen, until a call
 * returns false. The two ReadAll helpers run this loop and collect the records for comparison.
 * Other tests cut the input into small steps, read past the end, or set a low length limit that
 * ends the run with a ProgramExit.
 */
#include "shell/fasta.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/byte_source.h"
#include "platform/io_error.h"
#include "support/fasta_cases.h"
#include "support/harness.h"
#include "support/trickle_source.h"

namespace norva {
namespace {

using test::Rig;

using test::Record;

// Primes and reads the whole input the way every operation's loop does.
std::vector<Record> ReadAll(RunState& s, InputFile& f) {
  std::vector<Record> out;
  PrimeFastaInput(s, f);
  while (ReadFastaRecord(s, f)) {
    // SeqBuf counts bases from 1, so the text starts one byte past data().
    out.push_back(
        {s.CurHeader.Str(), std::string(reinterpret_cast<const char*>(s.SeqBuf.data()) + 1,
                                        static_cast<std::size_t>(s.SeqLen))});
    // Every position after the record, padding included, is the 0 filler,
    // however long the record before it was.
    const int32_t end = s.SeqBuf.Capacity() + SeqBuffer::kPadding;
    // Starts just behind the last base: when a single C follows a record of 1500 A, that is
    // position 2, where an old A would still stand if the buffer were not cleared. The scan stops
    // at the first byte other than 0, so stale reaches end only if all of them are 0.
    int32_t stale = s.SeqLen + 1;
    while (stale < end && s.SeqBuf.data()[stale] == 0) {
      ++stale;
    }
    EXPECT_EQ(stale, end) << "a byte left after the record at " << stale;
  }
  // The loop would also end if a read gave up early, so the input and the pending header are both
  // checked for leftovers.
  EXPECT_TRUE(f.Eof()) << "no record is left unread";
  EXPECT_TRUE(s.NextHeader.empty());
  return out;
}

// Read from a source and in place, the same records either way.
std::vector<Record> ReadAll(std::string_view content) {
  auto s = std::make_unique<RunState>();
  InputFile f;
  f.Open(std::make_unique<MemorySource>(std::string(content)), "C:\\IN.FA");
  const std::vector<Record> read = ReadAll(*s, f);
  auto v = std::make_unique<RunState>();
  InputFile in_place;
  // The view is opened on the caller's text itself, which has to stay alive while it is read; the
  // memory source above was given its own string.
  in_place.OpenView(content, "C:\\IN.FA");
  EXPECT_EQ(ReadAll(*v, in_place), read) << "in place";
  return read;
}

// A record runs from one header line to the next, with its lines joined whatever their ends. NUL
// and tab count as bases, while Ctrl-Z ends the input at once. Texts with a NUL are built with an
// explicit length, because a plain literal would be cut off at the NUL.
TEST(FastaReader, OneRecordRule) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Record> want;
  } cases[] = {
      {"wrapped bases joined", ">a\r\nACGT\r\nGG\r\n>b\r\nT\r\n", {{">a", "ACGTGG"}, {">b", "T"}}},
      {"wrapped at 60, last record without a line end",
       ">a\n" + std::string(60, 'A') + "\n" + std::string(60, 'C') + "\nGT\n>b\nTT\nG",
       {{">a", std::string(60, 'A') + std::string(60, 'C') + "GT"}, {">b", "TTG"}}},
      {"LF only", ">a\nACGT\n>b\nGG\n", {{">a", "ACGT"}, {">b", "GG"}}},
      {"CR only", ">a\rAC\rGT\r>b\rT\r", {{">a", "ACGT"}, {">b", "T"}}},
      {"mixed line ends", ">a\nAC\r\nGT\r>b\rT", {{">a", "ACGT"}, {">b", "T"}}},
      {"lines before the first header dropped", "junk\r\n\r\nAC\r\n>a\r\nAC\r\n", {{">a", "AC"}}},
      {"empty lines add nothing", ">a\r\n\r\nAC\r\n\r\nGT\r\n\r\n", {{">a", "ACGT"}}},
      {"header after header: an empty record",
       ">a\r\n>b\r\nAC\r\n>c\r\nG\r\n",
       {{">a", ""}, {">b", "AC"}, {">c", "G"}}},
      {"only header is the last line", "x\r\n>a", {{">a", ""}}},
      {"header-only last record counts", ">a\r\nAC\r\n>b\r\n", {{">a", "AC"}, {">b", ""}}},
      {"headers only", ">a\n>b\n>c", {{">a", ""}, {">b", ""}, {">c", ""}}},
      {"Ctrl-Z ends the file", ">a\r\nAC\x1aGT\r\n>b\r\nT\r\n", {{">a", "AC"}}},
      {"Ctrl-Z right after a header", ">a\r\nAC\r\n>b\x1a\r\nT\r\n", {{">a", "AC"}, {">b", ""}}},
      {"lower case kept as read", ">a\r\nacgT\r\nnN\r\n", {{">a", "acgTnN"}}},
      {"long header cut to 80",
       ">" + std::string(100, 'h') + "\r\nA\r\n>" + std::string(300, 'k') + "\r\nC",
       {{">" + std::string(79, 'h'), "A"}, {">" + std::string(79, 'k'), "C"}}},
      {"NUL bytes are bases", std::string(">a\r\nA\0C\r\n", 9), {{">a", std::string("A\0C", 3)}}},
      {"a lone > is a header", ">\r\nAC\r\n", {{">", "AC"}}},
      {"short record after a long one",
       ">a\r\n" + std::string(1500, 'A') + "\r\n>b\r\nC\r\n",
       {{">a", std::string(1500, 'A')}, {">b", "C"}}},
      {"long lines kept whole",
       ">a\r\n" + std::string(3000, 'A') + "C\r\n" + std::string(70000, 'G') + "\r\n>b\r\nT",
       {{">a", std::string(3000, 'A') + "C" + std::string(70000, 'G')}, {">b", "T"}}},
      {"no header line", "ACGT\r\nGG\r\n", {}},
      {"empty input", "", {}},
      {"Ctrl-Z first", "\x1a>a\r\nAC\r\n", {}},
      {"a UTF-8 byte-order mark before the first header",
       "\xEF\xBB\xBF>a\r\nAC\r\n>b\r\nG\r\n",
       {{">a", "AC"}, {">b", "G"}}},
      {"the mark inside a record is bases",
       ">a\r\n\xEF\xBB\xBF"
       "AC\r\n",
       {{">a",
         "\xEF\xBB\xBF"
         "AC"}}},
      // Lines long enough for the reader's 32-byte scan, which must keep the
      // same rule as the line-by-line one.
      {"a tab and a NUL inside long lines are bases",
       ">a\r\n" + std::string(30, 'A') + "\t" + std::string(40, 'C') + "\r\n" +
           std::string(33, 'G') + std::string(1, '\0') + std::string(40, 'T') + "\r\n>b\r\n" +
           std::string(40, 'T') + "\r\n",
       {{">a", std::string(30, 'A') + "\t" + std::string(40, 'C') + std::string(33, 'G') +
                   std::string(1, '\0') + std::string(40, 'T')},
        {">b", std::string(40, 'T')}}},
      {"Ctrl-Z inside a long line",
       ">a\r\n" + std::string(60, 'A') + "\r\n" + std::string(40, 'C') + "\x1a" +
           std::string(40, 'G') + "\r\n>b\r\nT\r\n",
       {{">a", std::string(60, 'A') + std::string(40, 'C')}}},
      {"Ctrl-Z inside a long header",
       ">a\r\nAC\r\n>" + std::string(40, 'h') + "\x1a" + std::string(40, 'k') + "\r\nT\r\n",
       {{">a", "AC"}, {">" + std::string(40, 'h'), ""}}},
      {"long lines with every line end",
       ">a\r" + std::string(60, 'A') + "\r" + std::string(60, 'C') + "\n" + std::string(60, 'G') +
           "\r\n\n\r" + std::string(35, 'T') + "\n>" + std::string(90, 'h') + "\r" +
           std::string(64, 'a') + "\r\n" + std::string(31, 'c') + "\n>c\r\n" + std::string(32, 'N'),
       {{">a",
         std::string(60, 'A') + std::string(60, 'C') + std::string(60, 'G') + std::string(35, 'T')},
        {">" + std::string(79, 'h'), std::string(64, 'a') + std::string(31, 'c')},
        {">c", std::string(32, 'N')}}},
      {"records shorter than the one before, in 60-base lines",
       ">a\n" + std::string(60, 'A') + "\n" + std::string(60, 'A') + "\n" + std::string(50, 'A') +
           "\n>b\n" + std::string(60, 'C') + "\n" + std::string(7, 'C') + "\n>c\n>d\n" +
           std::string(61, 'G') + "\n",
       {{">a", std::string(170, 'A')},
        {">b", std::string(67, 'C')},
        {">c", ""},
        {">d", std::string(61, 'G')}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadAll(c.content), c.want) << c.name;
  }
}

TEST(FastaReader, RecordsAcrossTheReadBufferInAnySteps) {
  // Records of lines from 0 to 150 bases, with every line end, a tab now and
  // then, and long headers: several read blocks, so lines and CR LF pairs are
  // cut at every block end.
  std::string content;
  std::vector<Record> want;
  for (int i = 0; content.size() < (300u << 10); ++i) {
    // The run of h grows from 0 to 96 and starts again: record 96 has a header of 2 + 2 + 96 = 100
    // characters, over the 80 that are kept.
    Record r{">r" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'h'), ""};
    content += r.header + (i % 2 == 0 ? "\r\n" : "\n");
    // Only the expected header is cut. This has to come after the content has taken the full one,
    // or the reader would never meet a long header.
    r.header.resize(std::min(r.header.size(), kHeaderMax));
    for (int k = 0; k < i % 7; ++k) {
      // Length and letter follow from i and k: i = 5 and k = 2 give (155 + 34) % 151 = 38 bases of
      // t, the letter at index 7, and a LF, since 7 % 3 is 1.
      std::string line(static_cast<std::size_t>((i * 31 + k * 17) % 151), "ACGTacgtN"[(i + k) % 9]);
      // An empty line has no middle byte to replace. The tab also goes into the expected bases,
      // because the reader keeps it.
      if (!line.empty() && (i + k) % 11 == 0) {
        line[line.size() / 2] = '\t';
      }
      r.bases += line;
      content += line + ((i + k) % 3 == 0 ? "\r\n" : (i + k) % 3 == 1 ? "\n" : "\r");
    }
    want.push_back(r);
  }
  EXPECT_EQ(ReadAll(content), want) << "whole";
  // A step of 1 splits every CR LF pair between two reads, so the reader has to remember the CR.
  // The larger steps are odd, so their ends drift against blocks of a power of two.
  for (std::size_t step : {1u, 3u, 61u, 4099u}) {
    auto s = std::make_unique<RunState>();
    InputFile f;
    f.Open(std::make_unique<test::TrickleSource>(content, step), "C:\\IN.FA");
    EXPECT_EQ(ReadAll(*s, f), want) << "in steps of " << step;
  }
}

TEST(FastaReader, HostFileReadsLikeMemory) {
  Rig rig;
  const std::string content = ">a\r\nAC\r\nGT\n>b\r>c\r\nT";
  rig.dir.Write("IN.FA", content);
  InputFile f;
  rig.m->OpenRead(f, "C:\\IN.FA");
  // The expected side is read from memory by the same reader, so this compares the two kinds of
  // input; the record rule itself is pinned by the cases above.
  EXPECT_EQ(ReadAll(*rig.s, f), ReadAll(content));
}

TEST(FastaReader, AfterTheLastRecordNothingChanges) {
  auto s = std::make_unique<RunState>();
  InputFile f;
  f.Open(std::make_unique<MemorySource>(">a\r\nACG\r\n"), "C:\\IN.FA");
  ASSERT_TRUE(PrimeFastaInput(*s, f));
  ASSERT_TRUE(ReadFastaRecord(*s, f));
  // A false return leaves the last record in place, so CurHeader and SeqLen can still be used
  // after the loop.
  EXPECT_FALSE(ReadFastaRecord(*s, f));
  EXPECT_EQ(s->CurHeader.Str(), ">a");
  EXPECT_EQ(s->SeqLen, 3);
  // A new input with no header: no record, and nothing of the old one pending.
  f.Open(std::make_unique<MemorySource>("ACGT\r\n"), "C:\\B.FA");
  // Without a header priming returns false, and a read after it must do the same instead of giving
  // back the old record.
  EXPECT_FALSE(PrimeFastaInput(*s, f));
  EXPECT_FALSE(ReadFastaRecord(*s, f));
}

TEST(FastaReader, ARecordBeyondTheLimitEndsTheProgramNamingIt) {
  struct Case {
    const char* name;
    std::string content;
    bool ends;
  } cases[] = {
      {"exactly at the limit", ">ok\r\n" + std::string(60, 'A') + "\r\n" + std::string(40, 'C'),
       false},
      {"one base over, in the last line",
       ">r1\r\nAC\r\n>big one\r\n" + std::string(60, 'A') + "\r\n" + std::string(41, 'C') +
           "\r\n>r3\r\nG",
       true},
      {"one line over", ">big one\r\n" + std::string(101, 'A'), true},
  };
  for (const Case& c : cases) {
    auto s = std::make_unique<RunState>();
    // Set before reading, as the limit applies while lines are joined: 60 + 40 bases still fit, 60
    // + 41 do not.
    s->SeqBuf.SetMaxLength(100);
    InputFile f;
    f.Open(std::make_unique<MemorySource>(c.content), "C:\\WORK\\IN.FA");
    try {
      ReadAll(*s, f);
      EXPECT_FALSE(c.ends) << c.name << ": read on past the limit";
    } catch (const ProgramExit& e) {
      EXPECT_TRUE(c.ends) << c.name;
      EXPECT_EQ(e.code, kErrHeapOverflow) << c.name;
      // The report names the record being read, which is the second of three in one case, and
      // gives the full path of the input.
      EXPECT_EQ(e.message,
                "Runtime error 203: heap overflow error (record \">big one\" holds more than 100 "
                "bases): C:\\WORK\\IN.FA")
          << c.name;
    }
  }
}

TEST(FastaReader, TheTooLongReportNeverSendsAControlByteRaw) {
  auto s = std::make_unique<RunState>();
  s->SeqBuf.SetMaxLength(3);
  InputFile f;
  f.Open(std::make_unique<MemorySource>(">a\x1b[2J\nACGT"), "C:\\IN.FA");
  try {
    ReadAll(*s, f);
    ADD_FAILURE() << "read on past the limit";
  } catch (const ProgramExit& e) {
    // The ESC byte of the header must appear spelled out as \x1B, so that a header cannot send
    // control sequences to a terminal showing the message.
    EXPECT_EQ(e.message.find('\x1b'), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("record \">a\\x1B[2J\""), std::string::npos) << e.message;
  }
}

// from and till count from 1 and are both included. 1 to 125 gives lines of 60, 60 and 5; 3 to 62
// is exactly 60 bases and must not add an empty line; 1 to 0 writes the header alone.
TEST(FastaWriter, SixtyBasesALine) {
  struct Case {
    int32_t from;
    int32_t till;
    std::string want_body;
  } cases[] = {
      {1, 125, std::string(60, 'A') + "\r\n" + std::string(60, 'A') + "\r\nAAAAA\r\n"},
      {1, 0, ""},
      {3, 62, std::string(60, 'A') + "\r\n"},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::string bases(125, 'A');
    rig.s->SeqBuf.Put(1, bases.data(), 125);
    rig.s->SeqLen = 125;
    rig.s->CurHeader = ">h";
    {
      OutputFile out;
      rig.m->Create(out, "C:\\OUT.FA");
      WriteFastaRecord(*rig.s, c.from, c.till, out);
      out.Close();
    }
    EXPECT_EQ(rig.dir.Read("OUT.FA"), ">h\r\n" + c.want_body) << c.from << ".." << c.till;
  }
}

}  // namespace
}  // namespace norva
