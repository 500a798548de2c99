#include "app/cli/signals.h"

#include <csignal>
#include <string>

#include "platform/io_error.h"

namespace norva::cli {

namespace {
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnBatchEndSignal(int sig) {
  if (g_signal == 0) {
    g_signal = sig;
  }
}
}  // namespace

void InstallEndSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnBatchEndSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(sig, &sa, nullptr);
  }
}

bool EndSignalPending() {
  return g_signal != 0;
}

void CheckEndSignal() {
  const int sig = g_signal;
  if (sig == 0) {
    return;
  }
  const char* why = sig == SIGINT ? "interrupted" : sig == SIGHUP ? "hangup" : "terminated";
  throw ProgramExit{128 + sig, std::string("Program ended: ") + why};
}

}  // namespace norva::cli
