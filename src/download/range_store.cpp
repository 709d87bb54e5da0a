#include "download/range_store.h"

#include <algorithm>

namespace quorvane {

bool RangeRing::Write(std::int64_t remoteOffset, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::int64_t place = remoteOffset % ringBytes_;
    const auto piece = static_cast<std::size_t>(
        std::min<std::int64_t>(ringBytes_ - place, static_cast<std::int64_t>(count)));
    if (!store_->WriteAt(place, bytes, piece)) return false;
    remoteOffset += static_cast<std::int64_t>(piece);
    bytes += piece;
    count -= piece;
  }
  return true;
}

bool RangeRing::Read(std::int64_t remoteOffset, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const std::int64_t place = remoteOffset % ringBytes_;
    const auto piece = static_cast<std::size_t>(
        std::min<std::int64_t>(ringBytes_ - place, static_cast<std::int64_t>(count)));
    if (!store_->ReadAt(place, bytes, piece)) return false;
    remoteOffset += static_cast<std::int64_t>(piece);
    bytes += piece;
    count -= piece;
  }
  return true;
}

void RangeRing::Release(std::int64_t remoteOffset, std::size_t count) {
  while (count > 0) {
    const std::int64_t place = remoteOffset % ringBytes_;
    const auto piece = static_cast<std::size_t>(
        std::min<std::int64_t>(ringBytes_ - place, static_cast<std::int64_t>(count)));
    store_->Release(place, piece);
    remoteOffset += static_cast<std::int64_t>(piece);
    count -= piece;
  }
}

bool RangeSink::Take(const std::uint8_t* bytes, std::size_t count) {
  // Held while writing, so that Close waits for a write under way.
  const std::lock_guard lock(mutex_);
  if (closed_ || overflowed_ || writeFailed_) return false;
  if (kept_ + static_cast<std::int64_t>(count) > capacity_) {
    overflowed_ = true;
    return false;
  }
  if (!ring_->Write(first_ + kept_, bytes, count)) {
    writeFailed_ = true;
    return false;
  }
  kept_ += static_cast<std::int64_t>(count);
  return true;
}

void RangeSink::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
}

std::int64_t RangeSink::Kept() const {
  const std::lock_guard lock(mutex_);
  return kept_;
}

bool RangeSink::Overflowed() const {
  const std::lock_guard lock(mutex_);
  return overflowed_;
}

bool RangeSink::WriteFailed() const {
  const std::lock_guard lock(mutex_);
  return writeFailed_;
}

}  // namespace quorvane
