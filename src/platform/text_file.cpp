#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bytes16.h"
#include "platform/io_error.h"

namespace norva {

namespace {
constexpr std::size_t kReadBlock = 1 << 18;
constexpr std::size_t kWriteBlock = 1 << 18;

// Position of the first CR, LF or Ctrl-Z in [p, end), or end. Sequence lines
// are long, so blocks of 16 without a stop are skipped first.
const char* FindLineStop(const char* p, const char* end) {
  while (end - p >= 16) {
    const Bytes16 b = LoadBytes16(p);
    const auto w = reinterpret_cast<Words16>((b == '\r') | (b == '\n') | (b == 26));
    if ((w[0] | w[1]) != 0) {
      if constexpr (std::endian::native == std::endian::little) {
        // A stop's byte is all ones; the lowest byte set is the first stop.
        return w[0] != 0 ? p + __builtin_ctzll(w[0]) / 8 : p + 8 + __builtin_ctzll(w[1]) / 8;
      }
      break;
    }
    p += 16;
  }
  for (; p < end; ++p) {
    char c = *p;
    if (c == '\r' || c == '\n' || c == 26) {
      return p;
    }
  }
  return end;
}
}  // namespace

int InputFile::OpenHost(const std::string& host_path, std::string_view dos_name) {
  Close();
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return DosErrorFromErrno(errno, kErrFileNotFound);
  }
  Open(std::make_unique<FileSource>(fd), dos_name);
  return 0;
}

void InputFile::Open(std::unique_ptr<ByteSource> source, std::string_view dos_name) {
  Close();
  source_ = std::move(source);
  name_ = dos_name;
  buf_.resize(kReadBlock);
  pos_ = len_ = 0;
  physical_end_ = false;
}

void InputFile::Close() {
  source_.reset();
  // A read after the close is an error, not the old buffer's bytes.
  pos_ = len_ = 0;
  physical_end_ = false;
}

bool InputFile::Fill() {
  if (!source_) {
    RaiseIoError(kErrFileNotOpen, name_);
  }
  if (physical_end_) {
    return false;
  }
  pos_ = len_ = 0;
  long n = source_->Read(buf_.data(), buf_.size());
  if (n < 0) {
    RaiseIoError(static_cast<int>(-n), name_);
  }
  if (n == 0) {
    physical_end_ = true;
    return false;
  }
  len_ = static_cast<std::size_t>(n);
  return true;
}

bool InputFile::Eof() {
  return AtEnd();
}

void InputFile::SkipLineEnd() {
  if (AtEnd()) {
    return;
  }
  char c = buf_[pos_];
  if (c == '\n') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if ((pos_ < len_ || Fill()) && buf_[pos_] == '\n') {
      ++pos_;
    }
  }
}

bool InputFile::ReadLineChar(char& c) {
  if (AtEnd()) {
    return false;
  }
  char b = buf_[pos_];
  if (b == '\r' || b == '\n') {
    return false;
  }
  c = b;
  ++pos_;
  return true;
}

std::string_view InputFile::ReadLine(std::size_t keep) {
  line_.clear();
  bool in_buffer = true;  // the line so far lies in buf_ from `start`
  std::size_t start = pos_;
  std::size_t kept = 0;
  for (;;) {
    if (pos_ == len_) {
      if (in_buffer) {
        line_.assign(buf_.data() + start, kept);
        in_buffer = false;
      }
      if (!Fill()) {
        break;
      }
    }
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + len_;
    const char* stop = FindLineStop(p, end);
    std::size_t n = static_cast<std::size_t>(stop - p);
    std::size_t take = std::min(n, keep - kept);
    if (!in_buffer) {
      line_.append(p, take);
    }
    kept += take;
    pos_ += n;
    if (stop != end) {
      break;
    }
  }
  std::string_view result =
      in_buffer ? std::string_view(buf_.data() + start, kept) : std::string_view(line_);
  if (in_buffer) {
    // SkipLineEnd may refill the buffer, so keep the line safe first.
    if (pos_ + 1 >= len_ && pos_ < len_ && buf_[pos_] == '\r') {
      line_.assign(result);
      result = line_;
    }
  }
  SkipLineEnd();
  return result;
}

int OutputFile::CreateHost(const std::string& host_path, std::string_view dos_name) {
  Abandon();
  struct stat st {};
  const bool exists = ::stat(host_path.c_str(), &st) == 0;
  // DOS refuses to rewrite a read-only file or a directory; so do we, even as root.
  if (exists && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR))) {
    return kErrAccessDenied;
  }
  target_ = host_path;
  // A link is written through, as a create in place would: the file it names is
  // replaced and the link stays.
  struct stat lst {};
  if (exists && ::lstat(host_path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    if (char* real = ::realpath(host_path.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  name_ = dos_name;
  std::size_t slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? std::string("./") : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  // Short enough for the host's name limit whatever the target's length.
  temp_ = dir + "." + base.substr(0, 32) + ".norva-XXXXXX";
  std::vector<char> templ(temp_.begin(), temp_.end());
  templ.push_back('\0');
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) {
    temp_.clear();
    return DosErrorFromErrno(errno, kErrPathNotFound);
  }
  temp_ = templ.data();
  if (exists) {
    // The replaced file keeps its owner and permissions, as a rewrite in place would.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
    }
    ::fchmod(fd, st.st_mode & 0777);
  } else {
    // mkstemp makes 0600; a new file gets what any created file gets.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  fd_ = fd;
  buf_.resize(kWriteBlock);
  used_ = 0;
  return 0;
}

int OutputFile::AttachStream(int fd, std::string_view name) {
  Abandon();
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    return DosErrorFromErrno(errno, kErrFileNotOpen);
  }
  target_.clear();
  temp_.clear();
  name_ = name;
  fd_ = own;
  buf_.resize(kWriteBlock);
  used_ = 0;
  return 0;
}

void OutputFile::Flush() {
  std::size_t done = 0;
  while (done < used_) {
    ssize_t n = ::write(fd_, buf_.data() + done, used_ - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      RaiseIoError(kErrWriteFault, name_);
    }
    done += static_cast<std::size_t>(n);
  }
  used_ = 0;
}

void OutputFile::WriteSlow(std::string_view text) {
  if (fd_ < 0) {
    RaiseIoError(kErrFileNotOpen, name_);
  }
  while (!text.empty()) {
    if (used_ == buf_.size()) {
      Flush();
    }
    std::size_t n = std::min(text.size(), buf_.size() - used_);
    std::memcpy(buf_.data() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

void OutputFile::Close() {
  if (fd_ < 0) {
    return;
  }
  Flush();
  int fd = fd_;
  fd_ = -1;
  buf_.clear();  // a later write reaches WriteSlow and is refused there
  if (::close(fd) != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    RaiseIoError(kErrWriteFault, name_);
  }
  if (temp_.empty()) {
    return;  // a stream: written in place
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    ::unlink(temp_.c_str());
    temp_.clear();
    RaiseIoError(DosErrorFromErrno(err, kErrAccessDenied), name_);
  }
  temp_.clear();
}

void OutputFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  buf_.clear();
  used_ = 0;
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace norva
