#include "shell/fasta.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.h"

namespace norva {
namespace {

using test::Rig;

struct Record {
  std::string header;
  std::string bases;
  bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{" << r.header << " | " << r.bases << "}";
}

// Primes and reads the whole file the way every operation's loop does.
std::vector<Record> ReadAll(Rig& rig, std::string_view content, char menu_key) {
  rig.dir.Write("IN.FA", content);
  rig.s->MenuKey = menu_key;
  InputFile f;
  rig.m->OpenRead(f, "C:\\IN.FA");
  std::vector<Record> out;
  if (!PrimeFastaInput(*rig.s, f)) {
    return out;
  }
  do {
    ReadFastaRecord(*rig.s, f);
    const RunState& s = *rig.s;
    out.push_back(
        {s.CurHeader.Str(), std::string(reinterpret_cast<const char*>(s.SeqBuf.data()) + 1,
                                        static_cast<std::size_t>(s.SeqLen))});
    // Every position after the record, padding included, is the 0 filler,
    // however long the record before it was.
    const int32_t end = s.SeqBuf.Capacity() + SeqBuffer::kPadding;
    int32_t stale = s.SeqLen + 1;
    while (stale < end && s.SeqBuf.data()[stale] == 0) {
      ++stale;
    }
    EXPECT_EQ(stale, end) << "a byte left after the record at " << stale;
  } while (!f.Eof());
  return out;
}

TEST(FastaReader, LineMode) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Record> want;
  } cases[] = {
      {"two lines joined", ">a\r\nACGT\r\nGG\r\n>b\r\nT\r\n", {{">a", "ACGTGG"}, {">b", "T"}}},
      {"lone LF and lone CR", ">a\nAC\rGT\n>b\rT", {{">a", "ACGT"}, {">b", "T"}}},
      {"lines before the first header dropped", "junk\r\n\r\n>a\r\nAC\r\n", {{">a", "AC"}}},
      {"empty line adds nothing", ">a\r\nAC\r\n\r\nGT\r\n", {{">a", "ACGT"}}},
      {"two headers in a row", ">a\r\n>b\r\nAC\r\n>c\r\nG\r\n", {{">a", ">bAC"}, {">c", "G"}}},
      {"only header is the last line", "x\r\n>a", {{">a", ""}}},
      {"header as the last line makes no record", ">a\r\nAC\r\n>b\r\n", {{">a", "AC"}}},
      {"Ctrl-Z ends the file", ">a\r\nAC\x1aGT\r\n>b\r\nT\r\n", {{">a", "AC"}}},
      {"long header cut to 80",
       ">" + std::string(100, 'h') + "\r\nA\r\n",
       {{">" + std::string(79, 'h'), "A"}}},
      {"NUL bytes are bases", std::string(">a\r\nA\0C\r\n", 9), {{">a", std::string("A\0C", 3)}}},
      {"short record after a long one",
       ">a\r\n" + std::string(1500, 'A') + "\r\n>b\r\nC\r\n",
       {{">a", std::string(1500, 'A')}, {">b", "C"}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(ReadAll(rig, c.content, '2'), c.want) << c.name;
  }
}

TEST(FastaReader, LineModeKeepsLongLinesWhole) {
  Rig rig;
  std::string bases(3000, 'A');
  bases[2999] = 'C';
  auto recs = ReadAll(rig, ">a\r\n" + bases + "\r\n" + bases + "\r\n>b\r\nG\r\n", '3');
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].bases, bases + bases);
}

TEST(FastaReader, CharMode) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<Record> want;
  } cases[] = {
      {"header and one line", ">a\r\nACGT\r\n>b\r\nGG\r\n", {{">a", "ACGT"}, {">b", "GG"}}},
      {"lone LF", ">a\nACGT\n>b\nGG\n", {{">a", "ACGT"}, {">b", "GG"}}},
      // The line after the sequence line is the next header, whatever it holds.
      {"split bases",
       ">a\r\nAC\r\nGT\r\nTT\r\n>c\r\nG\r\n",
       {{">a", "AC"}, {"GT", "TT"}, {">c", "G"}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(ReadAll(rig, c.content, '1'), c.want) << c.name;
  }
}

TEST(FastaReader, CharModeReadsLongRecordsWhole) {
  Rig rig;
  std::string bases(5000, 'G');
  auto recs = ReadAll(rig, ">a\r\n" + bases + "\r\n>b\r\nA\r\n", '1');
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].bases, bases);
  EXPECT_EQ(recs[1].bases, "A");
}

TEST(FastaReader, NoHeaderLine) {
  Rig rig;
  EXPECT_TRUE(ReadAll(rig, "ACGT\r\nGG\r\n", '2').empty());
  EXPECT_TRUE(ReadAll(rig, "", '2').empty());
}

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
