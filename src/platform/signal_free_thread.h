#pragma once
// Threads of the program's own that take no signal: each signal must reach
// the thread that polls for it, which may be waiting in a read for it.

#include <signal.h>

#include <thread>
#include <utility>

namespace norva {

// Starts `run` on a thread with every signal blocked; throws what
// std::thread throws when no thread can be made.
template <class Run>
std::thread SignalFreeThread(Run&& run) {
  sigset_t all;
  sigset_t old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    std::thread t(std::forward<Run>(run));
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return t;
  } catch (...) {
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    throw;
  }
}

}  // namespace norva
