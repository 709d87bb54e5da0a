/*
 * Keeps pieces in a map keyed by offset and writes out the one whose key equals length_, so the
 * file grows without gaps. Holding threads and the appending thread meet under the mutex, which is
 * let go during file and ring work. Only a successful append advances length_, and emptied buffers
 * go back for reuse.
 */
#include "download/in_order_writer.h"

#include <algorithm>
#include <utility>

namespace quorvane {

namespace {

// A piece comes out of the ring in blocks of this size, through one buffer.
constexpr std::int64_t kCopyBytes = std::int64_t{256} * 1024;

}  // namespace

void InOrderWriter::Hold(std::int64_t first, Bytes bytes) {
  const std::lock_guard lock(mutex_);
  // Lookups are for length_ exactly and it only grows, so a piece starting before it would never
  // be taken.
  if (bytes.empty() || first < length_) return;
  held_.emplace(first, Piece{std::move(bytes), 0});
}

void InOrderWriter::HoldStored(std::int64_t first, std::int64_t count) {
  const std::lock_guard lock(mutex_);
  if (count <= 0 || first < length_ || !ring_) return;
  held_.emplace(first, Piece{{}, count});
}

InOrderWriter::Step InOrderWriter::AppendNext() {
  Piece piece;
  {
    const std::lock_guard lock(mutex_);
    const auto next = held_.find(length_);
    if (failed_ || next == held_.end()) return Step::kNothing;
    // Taken out under the lock so that the write can run without it. With length_ at 100, a piece
    // at 100 is taken and one at 200 waits.
    piece = std::move(next->second);
    held_.erase(next);
  }
  const bool appended = piece.stored > 0 ? AppendStored(piece.stored) : file_.Append(piece.bytes);
  const std::lock_guard lock(mutex_);
  if (!appended) {
    failed_ = true;
    return Step::kFailed;
  }
  // AppendStored has already advanced length_ for a ring piece, which also has no buffer to hand
  // back.
  if (piece.stored == 0) {
    length_ += static_cast<std::int64_t>(piece.bytes.size());
    piece.bytes.clear();
    spares_.push_back(std::move(piece.bytes));
  }
  return Step::kAppended;
}

std::string InOrderWriter::readFailure() const {
  const std::lock_guard lock(mutex_);
  return readFailure_;
}

bool InOrderWriter::AppendStored(std::int64_t count) {
  // A piece of 600 KiB goes out as blocks of 256, 256 and 88 KiB.
  while (count > 0) {
    copy_.resize(static_cast<std::size_t>(std::min(count, kCopyBytes)));
    if (!ring_->Read(length_, copy_.data(), copy_.size())) {
      const std::lock_guard lock(mutex_);
      readFailure_ = ring_->failureReason();
      return false;
    }
    if (!file_.Append(copy_)) return false;
    // Gone from the store before the disk writes it back.
    ring_->Release(length_, copy_.size());
    // Advanced per block, so when a later block fails, length_ still counts the blocks already
    // appended.
    length_ += static_cast<std::int64_t>(copy_.size());
    count -= static_cast<std::int64_t>(copy_.size());
  }
  return true;
}

Bytes InOrderWriter::SpareStorage() {
  const std::lock_guard lock(mutex_);
  if (spares_.empty()) return {};
  Bytes spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

}  // namespace quorvane
