#pragma once
// The one way the program ends early: a failed file operation, a signal, or a
// documented end (exit code 0). Thrown, so every open file is closed and every
// unfinished output removed on the way out; caught only by the entry point.

#include <string>
#include <string_view>

namespace norva {

// Classic DOS run-time error numbers.
enum DosError : int {
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrInvalidDrive = 15,
  kErrNoMoreFiles = 18,
  kErrReadFault = 100,
  kErrWriteFault = 101,
  kErrFileNotOpen = 103,
  kErrHeapOverflow = 203,
};

struct ProgramExit {
  int code = 0;
  std::string message;  // printed after the terminal is restored; empty for none
};

// A documented end; `message` (the line the screen ends with) is printed again
// after the terminal is restored, so that it stays in sight.
[[noreturn]] void EndProgram(int code, std::string message = {});
// "Runtime error 2: file not found: C:\WORK\RUN1.FA"
[[noreturn]] void RaiseIoError(int code, std::string_view path);
std::string IoErrorText(int code);
// Maps an errno value to the DOS error number reported for it.
int DosErrorFromErrno(int err, int fallback);

}  // namespace norva
