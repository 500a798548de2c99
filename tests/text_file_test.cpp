#include "platform/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/io_error.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::ScratchDir;

std::vector<std::string> Lines(const ScratchDir& dir, const std::string& content,
                               std::size_t keep = InputFile::kWhole) {
  dir.Write("t.txt", content);
  InputFile f;
  EXPECT_EQ(f.OpenHost(dir.At("t.txt"), "T.TXT"), 0);
  std::vector<std::string> out;
  while (!f.Eof()) {
    out.emplace_back(f.ReadLine(keep));
  }
  // Past the end: empty lines, for ever.
  EXPECT_EQ(f.ReadLine(), "");
  return out;
}

TEST(InputFile, LineEnds) {
  ScratchDir dir;
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines(dir, "a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines(dir, "a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines(dir, "a\rb\r"), (V{"a", "b"}));
  EXPECT_EQ(Lines(dir, "a\n\rb"), (V{"a", "", "b"}));  // LF then a lone CR
  EXPECT_EQ(Lines(dir, "a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines(dir,
                  "a\x1a"
                  "b\r\n"),
            (V{"a"}));
  EXPECT_EQ(Lines(dir,
                  "\x1a"
                  "abc"),
            (V{}));
  EXPECT_EQ(Lines(dir, ""), (V{}));
  EXPECT_EQ(Lines(dir, "abcdef\r\nxy", 3), (V{"abc", "xy"}));
}

TEST(InputFile, LinesAcrossTheReadBuffer) {
  // Lines that straddle the read block, with the CR LF split between blocks.
  ScratchDir dir;
  std::string content;
  std::vector<std::string> want;
  for (int i = 0; content.size() < (1u << 20); ++i) {
    std::string line(static_cast<std::size_t>(1 + (i * 7919) % 5000),
                     static_cast<char>('a' + i % 26));
    want.push_back(line);
    content += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  EXPECT_EQ(Lines(dir, content), want);
  // The CR of a CR LF as the last byte of a block.
  std::string edge(262143, 'x');
  EXPECT_EQ(Lines(dir, edge + "\r\nnext\r\n"), (std::vector<std::string>{edge, "next"}));
}

TEST(OutputFile, ReplacesTargetOnlyOnClose) {
  ScratchDir dir;
  dir.Write("out.fa", "old");
  {
    OutputFile out;
    ASSERT_EQ(out.CreateHost(dir.At("out.fa"), "OUT.FA"), 0);
    out.WriteLn("new");
    EXPECT_EQ(dir.Read("out.fa"), "old") << "the target is untouched while writing";
    // Abandoned: destroyed without Close.
  }
  EXPECT_EQ(dir.Read("out.fa"), "old");
  EXPECT_EQ(dir.List(), "out.fa") << "no temporary file left behind";
  {
    OutputFile out;
    ASSERT_EQ(out.CreateHost(dir.At("out.fa"), "OUT.FA"), 0);
    out.WriteLn("new");
    out.Write('x');
    out.Close();
  }
  EXPECT_EQ(dir.Read("out.fa"), "new\r\nx");
  EXPECT_EQ(dir.List(), "out.fa");
}

TEST(OutputFile, InputChosenAsOutputSurvivesUntilClose) {
  ScratchDir dir;
  dir.Write("a.fa", "line1\r\nline2\r\n");
  InputFile in;
  ASSERT_EQ(in.OpenHost(dir.At("a.fa"), "A.FA"), 0);
  OutputFile out;
  ASSERT_EQ(out.CreateHost(dir.At("a.fa"), "A.FA"), 0);
  while (!in.Eof()) {
    out.WriteLn(std::string(in.ReadLine()) + "!");
  }
  out.Close();
  EXPECT_EQ(dir.Read("a.fa"), "line1!\r\nline2!\r\n");
}

TEST(OutputFile, Refusals) {
  ScratchDir dir;
  dir.Write("ro.fa", "keep");
  ASSERT_EQ(::chmod(dir.At("ro.fa").c_str(), 0444), 0);
  OutputFile out;
  EXPECT_EQ(out.CreateHost(dir.At("ro.fa"), "RO.FA"), kErrAccessDenied);
  EXPECT_EQ(out.CreateHost(dir.At("nodir/x.fa"), "X.FA"), kErrFileNotFound);
  dir.MakeDir("sub");
  EXPECT_EQ(out.CreateHost(dir.At("sub"), "SUB"), kErrAccessDenied);
  InputFile in;
  EXPECT_EQ(in.OpenHost(dir.At("missing.fa"), "MISSING.FA"), kErrFileNotFound);
}

}  // namespace
}  // namespace norva
