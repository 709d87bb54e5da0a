#include "download/running_md5.h"

#include <algorithm>
#include <vector>

#include "download/md5_hash.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

constexpr std::int64_t kBlockBytes = std::int64_t{1024} * 1024;

}  // namespace

RunningMd5::RunningMd5(AppendFile& file) : file_(file), length_(file.Length()) {
  file_.SetAppendedRoutine([this](std::int64_t length) {
    const std::lock_guard lock(mutex_);
    length_ = length;
    // Woken a block at a time rather than for every small range, which would cost a switch of
    // threads each.
    if (length_ - hashed_ >= kBlockBytes) changed_.notify_all();
  });
  thread_ = std::thread([this] { Hash(); });
}

RunningMd5::~RunningMd5() {
  Stop();
}

void RunningMd5::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  file_.SetAppendedRoutine(nullptr);
}

void RunningMd5::Hash() {
  Md5Hash md5;
  std::vector<unsigned char> block(static_cast<std::size_t>(kBlockBytes));
  std::int64_t hashed = 0;
  bool failed = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    hashed_ = hashed;
    changed_.wait(lock, [&] { return stopping_ || finishing_ || length_ - hashed >= kBlockBytes; });
    if (stopping_) return;
    const std::int64_t length = length_;
    if (length == hashed) break;  // finishing, and every byte is in
    lock.unlock();
    while (hashed < length && !failed && !stopping_) {
      const std::int64_t n = file_.ReadAt(
          hashed, block.data(),
          static_cast<std::size_t>(std::min<std::int64_t>(length - hashed, kBlockBytes)));
      // A file that ends before the bytes we appended was cut by someone else.
      failed = n <= 0 || !md5.Add(block.data(), static_cast<std::size_t>(n));
      hashed += failed ? 0 : n;
    }
    lock.lock();
    if (failed) break;
  }
  md5_ = failed ? Text() : md5.Finish();
  done_ = true;
  changed_.notify_all();
}

Text RunningMd5::Finish(const std::function<void()>& whileHashing) {
  std::unique_lock lock(mutex_);
  finishing_ = true;
  changed_.notify_all();
  while (!changed_.wait_for(lock, kWhileWaitingPeriod, [this] { return done_; })) {
    if (whileHashing) {
      lock.unlock();
      whileHashing();
      lock.lock();
    }
  }
  const std::int64_t length = length_;
  const Text md5 = md5_;
  lock.unlock();
  Stop();
  // With bytes someone else added, the file is no longer the one hashed.
  return file_.LengthNow() == length ? md5 : Text();
}

}  // namespace quorvane
