#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "download/append_file.h"
#include "text/text.h"

namespace quorvane {

// The MD5 of a file worked out while a transfer appends to it, so that a complete file's MD5 is
// known soon after its last byte instead of a whole reading later. A thread of its own reads the
// file from its first byte, the part that was there before the transfer included, and follows
// the appends as they are made; memory stays one block whatever the file's size.
class RunningMd5 {
 public:
  // `file` is open and stays open, with this object as its appended routine, until this
  // object goes.
  explicit RunningMd5(AppendFile& file);
  ~RunningMd5();
  RunningMd5(const RunningMd5&) = delete;
  RunningMd5& operator=(const RunningMd5&) = delete;

  // Once the transfer has ended: waits until every byte of the file is hashed, calling
  // `whileHashing` (when set) about every 50 ms. The MD5 as 32 lower-case hexadecimal digits;
  // empty when the file could not be read or did not grow only by our appends (someone else
  // wrote or cut it), so that only reading it again tells its MD5.
  [[nodiscard]] Text Finish(const std::function<void()>& whileHashing);

 private:
  void Hash();
  void Stop();

  AppendFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t length_;      // what the file holds by our count
  std::int64_t hashed_ = 0;  // of it, when the thread last looked
  bool finishing_ = false;
  std::atomic<bool> stopping_ = false;  // also looked at between blocks, without the lock
  bool done_ = false;
  Text md5_;  // when done; empty when the reading failed
  std::thread thread_;
};

}  // namespace quorvane
