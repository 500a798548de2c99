#include "platform/io_error.h"

#include <cerrno>
#include <utility>

namespace norva {

void EndProgram(int code, std::string message) {
  throw ProgramExit{code, std::move(message)};
}

std::string IoErrorText(int code) {
  switch (code) {
    case kErrFileNotFound:
      return "file not found";
    case kErrPathNotFound:
      return "path not found";
    case kErrAccessDenied:
      return "file access denied";
    case kErrInvalidDrive:
      return "invalid drive";
    case kErrReadFault:
      return "disk read error";
    case kErrWriteFault:
      return "disk write error";
    case kErrFileNotOpen:
      return "file not open";
    case kErrHeapOverflow:
      return "heap overflow error";
    default:
      return "I/O error";
  }
}

void RaiseIoError(int code, std::string_view path) {
  std::string msg = "Runtime error " + std::to_string(code) + ": " + IoErrorText(code);
  if (!path.empty()) {
    msg += ": ";
    msg += path;
  }
  throw ProgramExit{code, msg};
}

int DosErrorFromErrno(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrWriteFault;
    default:
      return fallback;
  }
}

}  // namespace norva
