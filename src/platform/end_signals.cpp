#include "platform/end_signals.h"

#include <unistd.h>

#include <cstring>
#include <string>

namespace norva {

namespace detail {
volatile std::sig_atomic_t g_end_signal = 0;

void EndBySignal() {
  throw SignalExit(128 + g_end_signal);
}
}  // namespace detail

namespace {

// Default action "terminate" or "core dump", sent from outside the program.
// Left out: SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS, which
// come from a fault at a given instruction and cannot be resumed.
constexpr int kFixedEndSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGPIPE,   SIGXFSZ, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

std::vector<int> EndSignalList() {
  std::vector<int> sigs(std::begin(kFixedEndSignals), std::end(kFixedEndSignals));
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
    sigs.push_back(s);
  }
  return sigs;
}

extern "C" void OnEndSignal(int sig, siginfo_t* info, void*) {
  // A write of our own past the file size limit: the write fails (EFBIG) and
  // reports itself as the full disk it stands for. A closed pipe is an end.
  if (sig == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid()) {
    return;
  }
  if (detail::g_end_signal == 0) {
    detail::g_end_signal = sig;
  }
}

}  // namespace

EndSignalHandlers::EndSignalHandlers() {
  struct sigaction sa {};
  sa.sa_sigaction = OnEndSignal;
  sigfillset(&sa.sa_mask);
  // No SA_RESTART: a signal wakes a waiting poll, open or read at once.
  sa.sa_flags = SA_SIGINFO;
  for (int sig : EndSignalList()) {
    Saved s{sig, {}};
    if (::sigaction(sig, nullptr, &s.old) != 0) {
      continue;
    }
    // Ignored (nohup, a background job) or taken by someone else (a profiler's
    // SIGPROF): left as it is.
    if ((s.old.sa_flags & SA_SIGINFO) || s.old.sa_handler != SIG_DFL) {
      continue;
    }
    if (::sigaction(sig, &sa, nullptr) == 0) {
      saved_.push_back(s);
    }
  }
}

EndSignalHandlers::~EndSignalHandlers() {
  for (const Saved& s : saved_) {
    ::sigaction(s.sig, &s.old, nullptr);
  }
}

void NoteEndSignal(int sig) {
  if (detail::g_end_signal == 0) {
    detail::g_end_signal = sig;
  }
}

void ClearEndSignal() {
  detail::g_end_signal = 0;
}

ProgramExit SignalExit(int code) {
  const int sig = code - 128;
  std::string why;
  switch (sig) {
    case SIGINT:
      why = "interrupted";
      break;
    case SIGHUP:
      why = "hangup";
      break;
    case SIGTERM:
      why = "terminated";
      break;
    default:
      if (const char* abbrev = ::sigabbrev_np(sig)) {
        why = std::string("signal SIG") + abbrev;
      } else {
        why = "signal " + std::to_string(sig);
      }
  }
  return ProgramExit{code, "Program ended: " + why};
}

EndSignalsBlocked::EndSignalsBlocked() {
  sigset_t all;
  sigemptyset(&all);
  for (int sig : EndSignalList()) {
    sigaddset(&all, sig);
  }
  ::sigprocmask(SIG_BLOCK, &all, &old_);
}

EndSignalsBlocked::~EndSignalsBlocked() {
  ::sigprocmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace norva
