#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "download/content_range.h"
#include "download/http_request.h"

namespace quorvane {

// Storage outside memory for ranges that wait for the bytes in front of them, so that what a
// transfer over several connections holds in memory does not grow with its ranges.
class RangeStore {
 public:
  virtual ~RangeStore() = default;
  // From any thread; false when not every byte could be written.
  [[nodiscard]] virtual bool WriteAt(std::int64_t offset, const std::uint8_t* bytes,
                                     std::size_t count) = 0;
  // Exactly `count` bytes; false when they cannot be read.
  [[nodiscard]] virtual bool ReadAt(std::int64_t offset, std::uint8_t* bytes,
                                    std::size_t count) = 0;
  // The bytes at these places are in the file now: the store may give their disk back, and
  // they may read as anything after.
  virtual void Release(std::int64_t offset, std::size_t count) = 0;
  // The system's words for the last failure (UTF-8).
  [[nodiscard]] virtual std::string failureReason() const = 0;
};

// Keeps the remote file's byte at offset B in the store's place B modulo `ringBytes`: bytes
// less than `ringBytes` apart never share a place, so the store stays that small however large
// the file.
class RangeRing {
 public:
  RangeRing(std::shared_ptr<RangeStore> store, std::int64_t ringBytes)
      : store_(std::move(store)), ringBytes_(ringBytes) {}

  [[nodiscard]] bool Write(std::int64_t remoteOffset, const std::uint8_t* bytes, std::size_t count);
  [[nodiscard]] bool Read(std::int64_t remoteOffset, std::uint8_t* bytes, std::size_t count);
  void Release(std::int64_t remoteOffset, std::size_t count);
  [[nodiscard]] std::string failureReason() const { return store_->failureReason(); }

 private:
  std::shared_ptr<RangeStore> store_;
  std::int64_t ringBytes_;
};

// Writes the body of the reply to one range request into the ring, at the range's offsets and
// within the range alone, until it is closed. Another connection may take over the end of the
// range not yet received: the body then stops where that part begins.
class RangeSink : public ReplyBodySink {
 public:
  RangeSink(std::shared_ptr<RangeRing> ring, std::int64_t first, std::int64_t capacity)
      : ring_(std::move(ring)), first_(first), capacity_(capacity) {}

  [[nodiscard]] bool Take(const std::uint8_t* bytes, std::size_t count) override;
  // Once this returns, nothing more is written: the range may be handed to another request.
  void Close();
  // Ends the range `count` bytes earlier, when more than that is still to come; the part given
  // up, which no byte of this body reaches.
  [[nodiscard]] std::optional<ByteRange> GiveUpLast(std::int64_t count);

  // The body bytes written, from the range's first on.
  [[nodiscard]] std::int64_t Kept() const;
  // Bytes of the range still to come; none once closed.
  [[nodiscard]] std::int64_t Left() const;
  // The range's last byte, which moves down when its end is given up.
  [[nodiscard]] std::int64_t Last() const;
  // The body reached a range end given up: the reply is whole as far as the range now goes.
  [[nodiscard]] bool StoppedAtGiveUp() const;
  // The body went past the range, or the store refused a write.
  [[nodiscard]] bool Overflowed() const;
  [[nodiscard]] bool WriteFailed() const;

 private:
  std::shared_ptr<RangeRing> ring_;
  const std::int64_t first_;
  std::int64_t capacity_;
  mutable std::mutex mutex_;
  std::int64_t kept_ = 0;
  bool closed_ = false;
  bool gaveUp_ = false;
  bool overflowed_ = false;
  bool writeFailed_ = false;
};

}  // namespace quorvane
