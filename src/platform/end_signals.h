#pragma once
// Signals that would end the process. They are caught instead, so the program
// always ends through its one exit path: the terminal given back, unfinished
// outputs removed, 128 + the signal as the exit code. The handler only notes
// the signal; the program acts on it at its next wait, record or block of I/O.

#include <csignal>
#include <vector>

#include "platform/io_error.h"

namespace norva {

namespace detail {
extern volatile std::sig_atomic_t g_end_signal;
[[noreturn]] void EndBySignal();
}  // namespace detail

// Catches every signal whose default action ends the process, except those a
// fault of the program itself raises (SIGSEGV, SIGABRT, ...). A signal that
// was ignored when the program started (nohup) stays ignored, and one that
// already has a handler keeps it. The handlers in force before are put back
// on destruction.
class EndSignalHandlers {
 public:
  EndSignalHandlers();
  ~EndSignalHandlers();
  EndSignalHandlers(const EndSignalHandlers&) = delete;
  EndSignalHandlers& operator=(const EndSignalHandlers&) = delete;

 private:
  struct Saved {
    int sig;
    struct sigaction old;
  };
  std::vector<Saved> saved_;
};

// The first end signal that arrived, or 0.
inline int PendingEndSignal() {
  return detail::g_end_signal;
}
// Ends the program (ProgramExit, 128 + N) when an end signal has arrived.
inline void ThrowIfEndSignal() {
  if (detail::g_end_signal != 0) [[unlikely]] {
    detail::EndBySignal();
  }
}
// Notes an end that did not come as a signal (the terminal went away).
void NoteEndSignal(int sig);
// For tests, which raise signals on purpose.
void ClearEndSignal();

// The exit for code 128 + N: "Program ended: terminated" and the like.
ProgramExit SignalExit(int code);

// Blocks every end signal for its lifetime, so that a group of renames is
// done whole; a signal that comes meanwhile is acted on after it.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked();
  ~EndSignalsBlocked();
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace norva
