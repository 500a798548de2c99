// Which signals are caught, what each ends with, and what is left alone.
#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

namespace norva {
namespace {

// The exit code of `f` run in a child process.
int InChild(const std::function<int()>& f) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(f());
  }
  int status = 0;
  // The child's signal can land in this process while it waits; without the retry, status would
  // stay 0 and read as exit code 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gives a negative number, -9 for SIGKILL, which no exit code (0 to
  // 255) can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// handlers_ is built before the test body and destroyed after TearDown, so the pending signal is
// cleared while the handlers are still in place.
class EndSignalTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearEndSignal(); }
  EndSignalHandlers handlers_;
};

TEST_F(EndSignalTest, EveryEndSignalIsCaughtAndNamed) {
  struct Case {
    int sig;
    const char* message;
  } cases[] = {
      {SIGINT, "Program ended: interrupted"},
      {SIGHUP, "Program ended: hangup"},
      {SIGTERM, "Program ended: terminated"},
      {SIGQUIT, "Program ended: signal SIGQUIT"},
      {SIGUSR1, "Program ended: signal SIGUSR1"},
      {SIGUSR2, "Program ended: signal SIGUSR2"},
      {SIGALRM, "Program ended: signal SIGALRM"},
      {SIGPIPE, "Program ended: signal SIGPIPE"},
      {SIGXFSZ, "Program ended: signal SIGXFSZ"},
      {SIGVTALRM, "Program ended: signal SIGVTALRM"},
      {SIGRTMIN, nullptr},
  };
  for (const Case& c : cases) {
    // Sent from another process, as kill(1) does; the test forks that sender.
    pid_t me = ::getpid();
    ASSERT_EQ(InChild([&] { return ::kill(me, c.sig); }), 0);
    ASSERT_EQ(PendingEndSignal(), c.sig) << c.sig;
    try {
      ThrowIfEndSignal();
      ADD_FAILURE() << c.sig;
    } catch (const ProgramExit& e) {
      // SIGINT is 2 and gives 130; SIGTERM is 15 and gives 143.
      EXPECT_EQ(e.code, 128 + c.sig);
      if (c.message != nullptr) {
        EXPECT_EQ(e.message, c.message);
      }
    }
    ClearEndSignal();
  }
}

extern "C" void OthersHandler(int) {}

TEST(EndSignalChoice, IgnoredAndTakenSignalsAreLeftAlone) {
  // nohup ignores SIGHUP; a profiler takes SIGPROF.
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGPROF, OthersHandler);
  struct sigaction sa {};
  {
    // Built after the two signals are set, as it has to find them so; the inner scope ends its
    // life before SIGTERM is read again.
    EndSignalHandlers handlers;
    ::sigaction(SIGHUP, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, SIG_IGN);
    ::sigaction(SIGPROF, nullptr, &sa);
    EXPECT_EQ(sa.sa_handler, OthersHandler);
    ::sigaction(SIGTERM, nullptr, &sa);
    EXPECT_TRUE(sa.sa_flags & SA_SIGINFO) << "SIGTERM is caught";
  }
  ::sigaction(SIGTERM, nullptr, &sa);
  EXPECT_EQ(sa.sa_handler, SIG_DFL) << "put back on destruction";
  // Signal actions belong to the whole process, so later tests would inherit these two.
  std::signal(SIGHUP, SIG_DFL);
  std::signal(SIGPROF, SIG_DFL);
}

}  // namespace
}  // namespace norva
