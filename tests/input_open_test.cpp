// Inputs: the dialogs open regular files only, and no open can hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

#include "platform/io_error.h"
#include "platform/text_file.h"
#include "support/harness.h"

namespace norva {
namespace {

using test::Rig;
using test::ScratchDir;

// The child's exit code, or -signal; the alarm turns a hang into a failure.
int InChild(const std::function<int()>& f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    ::_exit(f());
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(InputOpen, WhatIsNotARegularFileIsRefusedAtOnce) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.At("fifo.fa").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.At("zero.fa").c_str()), 0);
  dir.MakeDir("sub.fa");
  for (const char* name : {"fifo.fa", "zero.fa", "sub.fa"}) {
    // A FIFO with no writer used to hold the open for ever.
    int code = InChild([&] {
      InputFile in;
      int err = in.OpenHost(dir.At(name), name);
      return err == kErrAccessDenied && in.RefusedNotRegular() ? 0 : 1;
    });
    EXPECT_EQ(code, 0) << name;
  }
}

TEST(InputOpen, TheDialogsReportARefusedInput) {
  Rig rig;
  ASSERT_EQ(::mkfifo(rig.dir.At("RUN1.FA").c_str(), 0644), 0);
  int code = InChild([&] {
    InputFile in;
    try {
      rig.m->OpenRead(in, "C:\\RUN1.FA");
    } catch (const ProgramExit& e) {
      const std::string want =
          "Runtime error 5: file access denied (not a regular file): "
          "C:\\RUN1.FA (" +
          rig.dir.At("RUN1.FA") + ")";
      return e.code == 5 && e.message == want ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace norva
