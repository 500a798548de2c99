// An output's blocks are written behind, on a thread of their own, with the
// write-back started and waited for on the way. A failure found there must be
// reported as a failure at once would be, stop the writing, keep the old
// target and leave no temporary; what the host merely cannot do is left to the
// final sync.
#include "platform/write_behind.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/host_io.h"
#include "platform/io_error.h"
#include "platform/text_file.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::ScratchDir;

// What the shim fails; counts are from 1, 0 fails nothing.
struct Faults {
  int write_at = 0;
  int start_at = 0;  // a write-back started, not waited for
  int wait_at = 0;   // a write-back waited for
  int fsync_at = 0;
  int error = EIO;
  std::size_t most = 0;  // the most one write takes, if not 0
  std::atomic<int> writes{0};
  std::atomic<int> starts{0};
  std::atomic<int> waits{0};
  std::atomic<int> fsyncs{0};
  std::atomic<int> ranges_after_failure{0};
  std::atomic<bool> range_failed{false};
};
Faults* g = nullptr;

HostIo FailingIo() {
  HostIo io = RealHostIo();
  io.write = [](int fd, const void* buf, size_t n) -> ssize_t {
    if (++g->writes == g->write_at) {
      errno = g->error;
      return -1;
    }
    return RealHostIo().write(fd, buf, g->most != 0 ? std::min(n, g->most) : n);
  };
  io.sync_file_range = [](int fd, off_t offset, off_t size, unsigned flags) {
    const bool waits = (flags & SYNC_FILE_RANGE_WAIT_AFTER) != 0;
    g->ranges_after_failure += g->range_failed ? 1 : 0;
    if (waits ? ++g->waits == g->wait_at : ++g->starts == g->start_at) {
      g->range_failed = true;
      errno = g->error;
      return -1;
    }
    return RealHostIo().sync_file_range(fd, offset, size, flags);
  };
  io.fsync = [](int fd) {
    if (++g->fsyncs == g->fsync_at) {
      errno = g->error;
      return -1;
    }
    return RealHostIo().fsync(fd);
  };
  return io;
}

// Lines, and now and then a text larger than a write block.
std::string Content(std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) {
    if (i % 5000 == 4999) {
      s += std::string(300000, static_cast<char>('a' + i % 26)) + "\r\n";
    } else {
      s += "ACGT" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), 'N') + "\r\n";
    }
  }
  return s;
}

struct Outcome {
  int code = 0;
  std::string message;
  bool in_close = false;  // the failure came out of the Close, not a Write
};

Outcome WriteThrough(const ScratchDir& dir, const std::string& content, Faults& faults,
                     bool close = true) {
  Outcome run;
  g = &faults;
  const HostIo io = FailingIo();
  {
    HostIoOverride shim(io);
    // Small steps: a few MiB take every path of the write-back.
    WritebackStepsOverride steps({std::size_t{64} << 10, std::size_t{256} << 10});
    try {
      OutputFile out;
      if (out.CreateHost(dir.At("out.fa"), "OUT.FA") != 0) {
        ADD_FAILURE() << "no temporary";
        return run;
      }
      for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = content.find('\n', at) + 1;
        out.Write(std::string_view(content).substr(at, end - at));
        at = end;
      }
      run.in_close = true;
      if (close) {
        out.Close();
      }
    } catch (const ProgramExit& e) {
      run.code = e.code;
      run.message = e.message;
    }
  }
  g = nullptr;
  return run;
}

TEST(WriteBehind, LateFailuresAreReportedAsAtOnceAndTheWritingStops) {
  ScratchDir dir;
  const std::string content = Content(std::size_t{6} << 20);
  // The report of a write that fails at once: a small file, written at the Close.
  std::string at_once;
  {
    dir.Write("out.fa", "old");
    Faults f;
    f.write_at = 1;
    const Outcome r = WriteThrough(dir, "ACGT\r\n", f);
    ASSERT_EQ(r.code, kErrWriteFault);
    at_once = r.message;
    ASSERT_EQ(dir.Read("out.fa"), "old");
  }
  Faults dry;
  dir.Write("out.fa", "old");
  ASSERT_EQ(WriteThrough(dir, content, dry).code, 0);
  ASSERT_EQ(dir.Read("out.fa"), content);
  ASSERT_GT(dry.writes.load(), 12);
  ASSERT_GT(dry.waits.load(), 3);

  struct Case {
    const char* name;
    std::function<void(Faults&)> set;
    bool in_close;  // the last block or the sync: only the Close can tell
  } cases[] = {
      {"a middle block's write", [](Faults& f) { f.write_at = 8; }, false},
      {"a middle block's write, disk full",
       [](Faults& f) {
         f.write_at = 8;
         f.error = ENOSPC;
       },
       false},
      {"the last block's write", [&](Faults& f) { f.write_at = dry.writes; }, true},
      {"a write-back started", [](Faults& f) { f.start_at = 4; }, false},
      {"a write-back waited for", [](Faults& f) { f.wait_at = 2; }, false},
      {"the sync before the rename", [](Faults& f) { f.fsync_at = 1; }, true},
  };
  for (const Case& c : cases) {
    dir.Write("out.fa", "old");
    Faults f;
    c.set(f);
    const Outcome r = WriteThrough(dir, content, f);
    EXPECT_EQ(r.code, kErrWriteFault) << c.name;
    EXPECT_EQ(r.message, at_once) << c.name;
    EXPECT_EQ(r.in_close, c.in_close) << c.name;
    if (f.write_at != 0) {
      EXPECT_EQ(f.writes.load(), f.write_at) << c.name << ": nothing written after the failure";
    }
    EXPECT_EQ(dir.Read("out.fa"), "old") << c.name;
    EXPECT_EQ(dir.List(), "out.fa") << c.name << ": no temporary left";
  }
}

TEST(WriteBehind, WhatTheHostCannotDoLeavesTheFileWhole) {
  ScratchDir dir;
  const std::string content = Content(std::size_t{3} << 20);
  struct Case {
    const char* name;
    std::function<void(Faults&)> set;
  } cases[] = {
      // The final sync does the whole write-back then.
      {"no write-back on this file system",
       [](Faults& f) {
         f.start_at = 1;
         f.error = EINVAL;
       }},
      {"no waiting for a write-back",
       [](Faults& f) {
         f.wait_at = 1;
         f.error = ENOSYS;
       }},
      {"writes that take a few bytes each", [](Faults& f) { f.most = 4093; }},
  };
  for (const Case& c : cases) {
    dir.Write("out.fa", "old");
    Faults f;
    c.set(f);
    const Outcome r = WriteThrough(dir, content, f);
    EXPECT_EQ(r.code, 0) << c.name << ": " << r.message;
    EXPECT_EQ(dir.Read("out.fa"), content) << c.name;
    EXPECT_EQ(dir.List(), "out.fa") << c.name;
    EXPECT_EQ(f.ranges_after_failure.load(), 0) << c.name << ": no more write-backs asked for";
  }
}

TEST(WriteBehind, AnOutputNeverClosedLeavesTheTargetAndNoTemporary) {
  ScratchDir dir;
  // Large enough that its cache is dropped while the new file is written.
  const std::string old = Content(std::size_t{17} << 20);
  for (const std::string& before : {std::string("old"), old}) {
    dir.Write("out.fa", before);
    Faults f;
    const Outcome r = WriteThrough(dir, Content(std::size_t{3} << 20), f, false);
    EXPECT_EQ(r.code, 0);
    EXPECT_GT(f.writes.load(), 0) << "blocks were written behind before the end";
    EXPECT_TRUE(dir.Read("out.fa") == before) << before.size();
    EXPECT_EQ(dir.List(), "out.fa");
  }
}

TEST(WriteBehind, OutputsPutInPlaceTogetherAreAllKeptBackByALateFailure) {
  // Two outputs of one run, each written behind; a write of either fails
  // late, once everything is written, so that only the commit can tell.
  ScratchDir dir;
  const std::string content = Content(std::size_t{2} << 20);
  int per_file = 0;
  for (int fail_at : {0, -1, -2}) {
    dir.Write("a.fa", "old a");
    dir.Write("b.fa", "old b");
    Faults f;
    f.write_at = fail_at == 0 ? 0 : 2 * per_file + 1 + fail_at;  // the last or the one before
    g = &f;
    const HostIo io = FailingIo();
    int code = 0;
    {
      HostIoOverride shim(io);
      try {
        OutputFile a;
        OutputFile b;
        ASSERT_EQ(a.CreateHost(dir.At("a.fa"), "A.FA"), 0);
        ASSERT_EQ(b.CreateHost(dir.At("b.fa"), "B.FA"), 0);
        a.Write(content);
        b.Write(content);
        OutputFile* const both[] = {&a, &b};
        CommitOutputs(both);
      } catch (const ProgramExit& e) {
        code = e.code;
      }
    }
    g = nullptr;
    if (fail_at == 0) {
      per_file = f.writes / 2;
      ASSERT_EQ(code, 0);
      EXPECT_EQ(dir.Read("a.fa"), content);
      EXPECT_EQ(dir.Read("b.fa"), content);
      continue;
    }
    EXPECT_EQ(code, kErrWriteFault) << "write " << f.write_at;
    EXPECT_EQ(dir.Read("a.fa"), "old a") << "write " << f.write_at;
    EXPECT_EQ(dir.Read("b.fa"), "old b") << "write " << f.write_at;
    EXPECT_EQ(dir.List(), "a.fa b.fa") << "write " << f.write_at;
  }
}

}  // namespace
}  // namespace norva
