// A signal ends a batch run with 128 + its number, while the run waits on a
// pipe, and leaves no temporary output behind.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "support/batch_runner.h"
#include "support/harness.h"

namespace norva {
namespace {

TEST(BatchSignals, EndTheRunWithTheirCodeAndRemoveTheTemporaries) {
  std::signal(SIGPIPE, SIG_IGN);
  const struct {
    int sig;
    int code;
  } cases[] = {{SIGINT, 130},  {SIGTERM, 143}, {SIGHUP, 129},
               {SIGQUIT, 131}, {SIGUSR1, 138}, {SIGALRM, 142}};
  for (const auto& c : cases) {
    test::ScratchDir d;
    d.Write("old.fa", "kept");
    int in[2];
    int err[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(err[1], 2);
      ::close(in[1]);
      ::close(err[0]);
      if (::chdir(d.Path().c_str()) != 0) {
        ::_exit(126);
      }
      const std::string bin = test::NorvaBinary();
      ::execl(bin.c_str(), bin.c_str(), "clean", "-", "-o", "old.fa", "-q",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(err[1]);
    const std::string some = ">r1\nACGTACGTACGTACGTACGTACGTACGTACGT\n";
    ASSERT_EQ(::write(in[1], some.data(), some.size()), static_cast<ssize_t>(some.size()));
    // The run is under way once its outputs exist beside their targets.
    bool started = false;
    for (int i = 0; i < 500 && !started; ++i) {
      started = d.List() != "old.fa";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(started) << d.List();
    ::kill(pid, c.sig);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(in[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) {
      message.append(buf, static_cast<std::size_t>(n));
    }
    ::close(err[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), c.code);
    EXPECT_EQ(message.rfind("Program ended: ", 0), 0u) << message;
    EXPECT_EQ(d.List(), "old.fa") << "no temporary, no new side file";
    EXPECT_EQ(d.Read("old.fa"), "kept");
  }
}

}  // namespace
}  // namespace norva
