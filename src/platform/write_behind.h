#pragma once
// A file's blocks written on a thread of their own while the program makes
// the next ones. Every few MiB the kernel is asked to start them on their way
// to the disk, and ranges far enough behind are waited for, so the dirty pages
// stay bounded and the sync before the rename has little left to wait for.
// A failure is kept and handed back at the next block or at Drain, never lost.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace norva {

// A write-back is started every `start` bytes; ranges more than `window`
// bytes behind the last one started are waited for.
struct WritebackSteps {
  std::size_t start;
  std::size_t window;
};
inline constexpr WritebackSteps kWritebackSteps{std::size_t{8} << 20, std::size_t{32} << 20};

// The steps an output's writer takes.
WritebackSteps WritebackStepsInUse();
// Puts `steps` in use until the guard goes: tests take every path on small files.
class WritebackStepsOverride {
 public:
  explicit WritebackStepsOverride(WritebackSteps steps);
  ~WritebackStepsOverride();
  WritebackStepsOverride(const WritebackStepsOverride&) = delete;
  WritebackStepsOverride& operator=(const WritebackStepsOverride&) = delete;

 private:
  WritebackSteps old_;
};

class WriteBehind {
 public:
  // Writes to `fd`, which stays the caller's, in blocks of `block` bytes.
  // `replaced`, if not -1, is the file the output goes in place of, which the
  // writer takes and closes: its cached pages are dropped a step at a time
  // while the writer waits for blocks, so the rename has less to free.
  // Throws std::system_error when no thread can be had.
  WriteBehind(int fd, std::size_t block, int replaced = -1,
              WritebackSteps steps = WritebackStepsInUse());
  // Waits for the write under way; whatever is still queued is dropped.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the first `used` bytes of `buf` and gives back an empty buffer of
  // the block's size, waiting while every buffer is queued. Returns 0, or the
  // DOS error number of the first failure, after which nothing more is queued.
  int Hand(std::vector<char>& buf, std::size_t used);
  // Waits until everything queued is written; 0 or the first failure.
  int Drain();

 private:
  static constexpr std::size_t kQueued = 8;
  void Run();
  int WriteBlock(const char* bytes, std::size_t size);
  int StartWriteback();
  int SyncRange(std::size_t from, std::size_t to, unsigned flags);
  void DropReplacedStep();

  const int fd_;
  const std::size_t block_;
  const WritebackSteps steps_;
  // The thread's own: how far the file is written, started and waited for.
  std::size_t written_ = 0;
  std::size_t started_ = 0;
  std::size_t waited_ = 0;
  bool hints_ = true;  // false where the host cannot start a write-back
  int replaced_;
  std::size_t dropped_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<char> slots_[kQueued];
  std::size_t sizes_[kQueued] = {};
  std::size_t head_ = 0;  // the next slot to write
  std::size_t queued_ = 0;
  int failed_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace norva
