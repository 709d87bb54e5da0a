/*
 * Maps byte offsets of a remote file onto a ring of fixed size in a store, and streams a reply's
 * body into its own range of that ring. Ring calls are cut where the ring wraps and passed on
 * piece by piece. A sink appends each chunk behind the bytes it has kept, under one mutex shared
 * with the calls that close it, shorten its range or ask its state. After a close, an overflow or
 * a failed write it refuses every later chunk.
 */
#include "download/range_store.h"

#include <algorithm>

namespace quorvane {

namespace {

// Calls `piece(place, done, length)` for each stretch of the ring that the `count` bytes from
// `remoteOffset` on take (`done` of them before it), until one returns false.
template <typename Piece>
bool ForEachPlace(std::int64_t ringBytes, std::int64_t remoteOffset, std::size_t count,
                  Piece piece) {
  std::size_t done = 0;
  while (done < count) {
    // With a ring of 100, 80 bytes from offset 250 become 50 at place 50, then 30 at place 0.
    const std::int64_t place = (remoteOffset + static_cast<std::int64_t>(done)) % ringBytes;
    const auto length = static_cast<std::size_t>(
        std::min<std::int64_t>(ringBytes - place, static_cast<std::int64_t>(count - done)));
    if (!piece(place, done, length)) return false;
    done += length;
  }
  return true;
}

}  // namespace

// On false, pieces before the failed one may already be in the store.
bool RangeRing::Write(std::int64_t remoteOffset, const std::uint8_t* bytes, std::size_t count) {
  return ForEachPlace(ringBytes_, remoteOffset, count,
                      [&](std::int64_t place, std::size_t done, std::size_t length) {
                        return store_->WriteAt(place, bytes + done, length);
                      });
}

bool RangeRing::Read(std::int64_t remoteOffset, std::uint8_t* bytes, std::size_t count) {
  return ForEachPlace(ringBytes_, remoteOffset, count,
                      [&](std::int64_t place, std::size_t done, std::size_t length) {
                        return store_->ReadAt(place, bytes + done, length);
                      });
}

void RangeRing::Release(std::int64_t remoteOffset, std::size_t count) {
  ForEachPlace(ringBytes_, remoteOffset, count,
               [&](std::int64_t place, std::size_t /*done*/, std::size_t length) {
                 store_->Release(place, length);
                 return true;
               });
}

bool RangeSink::Take(const std::uint8_t* bytes, std::size_t count) {
  // Held while writing, so that Close waits for a write under way.
  const std::lock_guard lock(mutex_);
  if (closed_ || overflowed_ || writeFailed_) return false;
  if (kept_ + static_cast<std::int64_t>(count) > capacity_) {
    if (!gaveUp_) {
      overflowed_ = true;
      return false;
    }
    // What lies below the part given up is still this range's; refusing the rest ends the reply.
    const auto below = static_cast<std::size_t>(capacity_ - kept_);
    // With the capacity cut from 100 to 60 and 50 kept, a chunk of 20 writes 10.
    if (ring_->Write(first_ + kept_, bytes, below)) {
      kept_ = capacity_;
    } else {
      writeFailed_ = true;
    }
    return false;
  }
  if (!ring_->Write(first_ + kept_, bytes, count)) {
    writeFailed_ = true;
    return false;
  }
  // Counted only after the whole chunk is written, so a failed write never shows up in Kept.
  kept_ += static_cast<std::int64_t>(count);
  return true;
}

void RangeSink::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
}

std::optional<ByteRange> RangeSink::GiveUpLast(std::int64_t count) {
  const std::lock_guard lock(mutex_);
  if (closed_ || overflowed_ || writeFailed_ || count <= 0 || count >= capacity_ - kept_) {
    return std::nullopt;
  }
  // For first 1000, capacity 500 and count 200, this returns 1300..1499 and Last becomes 1299.
  const std::int64_t end = first_ + capacity_;
  capacity_ -= count;
  gaveUp_ = true;
  return ByteRange{end - count, end - 1};
}

std::int64_t RangeSink::Left() const {
  const std::lock_guard lock(mutex_);
  // A snapshot: more bytes may arrive before the caller acts, so GiveUpLast checks its count
  // again.
  return closed_ ? 0 : capacity_ - kept_;
}

std::int64_t RangeSink::Last() const {
  const std::lock_guard lock(mutex_);
  return first_ + capacity_ - 1;
}

bool RangeSink::StoppedAtGiveUp() const {
  const std::lock_guard lock(mutex_);
  // Both are needed, since a range filled without a give-up also has the two equal.
  return gaveUp_ && kept_ == capacity_;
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
