#include "app/cli/record_pipeline.h"

#include <oneapi/tbb/info.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/byte_source.h"
#include "platform/io_error.h"

namespace norva::cli {

namespace {

constexpr std::size_t kReadBlock = 128 * 1024;
// A block ends at the last record start once it holds this much, so only
// the part of a record read past its end is copied into the next block.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr char kCtrlZ = 26;
// Read with a range, so that the end of its last record is usually in hand.
constexpr std::size_t kRangeTail = 16 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineEnd(char c) {
  return c == '\n' || c == '\r';
}

}  // namespace

int ThreadCount(int asked) {
  // The cores this process may run on, which a batch scheduler may limit.
  int cores = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    cores = CPU_COUNT(&set);
  } else {
    cores = static_cast<int>(std::thread::hardware_concurrency());
  }
  // No more than oneTBB will start: beyond that it only warns on stderr, and
  // the extra threads would not run anyway.
  cores = std::max(1, std::min(cores, tbb::info::default_concurrency()));
  return asked > 0 ? std::min(asked, cores) : cores;
}

void CopySettings(const RunState& from, RunState& to) {
  to.MenuKey = from.MenuKey;
  to.HeaderTemplate = from.HeaderTemplate;
  to.WorkDir = from.WorkDir;
  to.OpDir = from.OpDir;
  to.InputName = from.InputName;
  to.OutputName = from.OutputName;
  to.ChainChoice = from.ChainChoice;
  to.VSearchSpan = from.VSearchSpan;
  to.JSearchSpan = from.JSearchSpan;
  to.CleanTrim = from.CleanTrim;
  to.MouseStrain = from.MouseStrain;
  to.OriginName = from.OriginName;
  to.VTable = from.VTable;
  to.VCount = from.VCount;
  to.VLoaded = from.VLoaded;
  to.JTable = from.JTable;
  to.JCount = from.JCount;
  to.JLoaded = from.JLoaded;
  to.SeqBuf.SetMaxLength(from.SeqBuf.MaxLength());
}

void ByteBuffer::Resize(std::size_t n) {
  if (n > room_) {
    const std::size_t room = std::max(n, room_ * 2);
    auto grown = std::make_unique_for_overwrite<char[]>(room);
    if (size_ > 0) {
      std::memcpy(grown.get(), data_.get(), size_);
    }
    data_ = std::move(grown);
    room_ = room;
  }
  size_ = n;
}

void ByteBuffer::Assign(std::string_view bytes) {
  Resize(0);
  Resize(bytes.size());
  if (!bytes.empty()) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
}

BlockCutter::BlockCutter(InputFile& in, std::string_view first_header, int32_t batch)
    : in_(in), batch_(batch) {
  // Priming took the first header line; it is cut to 80 already, and cutting
  // it again changes nothing.
  carry_.Resize(first_header.size() + 1);
  std::memcpy(carry_.Data(), first_header.data(), first_header.size());
  carry_.Data()[first_header.size()] = '\n';
}

bool BlockCutter::ReadMore() {
  if (ended_) {
    return false;
  }
  const std::size_t had = carry_.Size();
  carry_.Resize(had + kReadBlock);
  const std::size_t got = in_.ReadRaw(carry_.Data() + had, kReadBlock);
  carry_.Resize(had + got);
  if (got == 0) {
    ended_ = true;
    return false;
  }
  // Ctrl-Z ends the file for the reader; nothing after it is read.
  if (const void* z = std::memchr(carry_.Data() + had, kCtrlZ, got)) {
    carry_.Resize(static_cast<std::size_t>(static_cast<const char*>(z) - carry_.Data()));
    ended_ = true;
  }
  return true;
}

bool BlockCutter::Next(RecordBlock& block) {
  block.records = 0;
  block.marks.clear();
  block.error = nullptr;
  block.refused = -1;
  // The carried bytes open with a header line; a record begins at every line
  // that opens with ">". The block ends where record batch + 1 would begin,
  // or at the last record start once it is large enough.
  std::size_t scan = 0;
  std::size_t cut = std::string::npos;
  std::size_t last = std::string::npos;  // the last record start after the first
  int32_t records = 0;
  for (;;) {
    const std::string_view bytes = carry_.View();
    while (scan < bytes.size()) {
      const auto at = bytes.find('>', scan);
      if (at == std::string_view::npos) {
        scan = bytes.size();
        break;
      }
      scan = at + 1;
      if (at == 0 || IsLineEnd(bytes[at - 1])) {
        if (records == batch_) {
          cut = at;
          break;
        }
        ++records;
        if (at > 0) {
          last = at;
        }
      }
    }
    if (cut == std::string::npos && carry_.Size() >= kBlockBytes && last != std::string::npos) {
      cut = last;
      --records;
    }
    if (cut != std::string::npos || !ReadMore()) {
      break;
    }
  }
  if (records == 0) {
    return false;
  }
  block.records = records;
  // The block takes the whole buffer; only the bytes past the cut are copied.
  block.bytes.Swap(carry_);
  if (cut == std::string::npos) {
    carry_.Resize(0);
  } else {
    carry_.Assign(block.bytes.View().substr(cut));
    block.bytes.Resize(cut);
  }
  return true;
}

void OpenBlock(std::string_view records, const InputFile& in, InputFile& reader) {
  reader.OpenView(records, in.Name(), in.HostPath());
}

namespace {

// Reads `n` bytes at `at` onto the end of `bytes`; fewer only at the end of
// the file.
void ReadAt(const PlainFile& file, uint64_t at, std::size_t n, ByteBuffer& bytes,
            const InputFile& in) {
  const std::size_t had = bytes.Size();
  bytes.Resize(had + n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(file.fd, bytes.Data() + had + got, n - got, static_cast<off_t>(at + got));
    if (r < 0 && errno == EINTR) {
      continue;
    }
    if (r < 0) {
      RaiseIoError(kErrReadFault, in.Name(), in.HostPath());
    }
    if (r == 0) {
      break;
    }
    got += static_cast<std::size_t>(r);
  }
  bytes.Resize(had + got);
}

// The first record start in bytes[from, to): a ">" at `line_start` or after a
// line end; `to` when none.
std::size_t FindRecordStart(std::string_view bytes, std::size_t from, std::size_t to,
                            std::size_t line_start) {
  while (from < to) {
    const void* hit = std::memchr(bytes.data() + from, '>', to - from);
    if (hit == nullptr) {
      return to;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
    if (at == line_start || (at > 0 && IsLineEnd(bytes[at - 1]))) {
      return at;
    }
    from = at + 1;
  }
  return to;
}

std::size_t FindCtrlZ(std::string_view bytes, std::size_t from, std::size_t to) {
  const void* hit = std::memchr(bytes.data() + from, kCtrlZ, to - from);
  return hit == nullptr ? to
                        : static_cast<std::size_t>(static_cast<const char*>(hit) - bytes.data());
}

}  // namespace

void FindTextStart(PlainFile& file, const InputFile& in) {
  ByteBuffer head;
  ReadAt(file, 0, kByteOrderMark.size(), head, in);
  file.start = head.View() == kByteOrderMark ? kByteOrderMark.size() : 0;
}

std::string_view ReadRange(RecordBlock& block, const PlainFile& file, const InputFile& in,
                           ByteBuffer& bytes) {
  block.records = 0;
  block.marks.clear();
  block.error = nullptr;
  block.refused = -1;
  block.ends = false;
  bytes.Resize(0);
  try {
    // The byte before the range tells whether its first byte opens a line.
    const uint64_t at = block.from > 0 ? block.from - 1 : 0;
    const std::size_t own = static_cast<std::size_t>(block.till - at);
    // Small ranges (in tests) read small tails, and grow them as a large one would.
    ReadAt(file, at, own + std::min(own, kRangeTail), bytes, in);
    std::string_view view = bytes.View();
    const std::size_t line_start =
        file.start >= at ? static_cast<std::size_t>(file.start - at) : std::string_view::npos;
    const std::size_t open = block.from > 0 ? 1 : 0;
    std::size_t stop = std::min(own, view.size());
    const std::size_t z = FindCtrlZ(view, open, stop);
    if (z < stop) {
      block.ends = true;
      stop = z;
    }
    const std::size_t first = FindRecordStart(view, open, stop, line_start);
    if (first == stop) {
      return {};
    }
    if (block.ends) {
      return view.substr(first, stop - first);
    }
    // The last record runs on to the next record start, a Ctrl-Z, or the
    // end of the file.
    for (std::size_t scan = stop;;) {
      view = bytes.View();
      const std::size_t end = FindCtrlZ(view, scan, view.size());
      const std::size_t next = FindRecordStart(view, scan, end, line_start);
      if (next < view.size()) {
        return view.substr(first, next - first);
      }
      scan = view.size();
      ReadAt(file, at + scan, scan, bytes, in);
      if (bytes.Size() == scan) {
        return bytes.View().substr(first);
      }
    }
  } catch (...) {
    block.error = std::current_exception();
  }
  return {};
}

}  // namespace norva::cli
