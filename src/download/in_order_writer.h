#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/append_file.h"
#include "download/range_store.h"
#include "text/text.h"

namespace quorvane {

// Appends pieces of the remote file in the order of the file, whatever order they come in, so
// that the local file is always a prefix of the remote file and its length the whole resume
// state. A piece that arrives before the bytes in front of it waits in memory, or in the ring
// when it arrived there. One thread appends while others hold pieces, so that no connection
// waits for a write.
class InOrderWriter {
 public:
  enum class Step { kNothing, kAppended, kFailed };

  // `ring`: where pieces held with HoldStored lie; may be null when there are none.
  explicit InOrderWriter(AppendFile& file, std::shared_ptr<RangeRing> ring = nullptr)
      : file_(file), ring_(std::move(ring)), length_(file.Length()) {}

  // `bytes` are the remote file's from `first` on; pieces never overlap.
  void Hold(std::int64_t first, Bytes bytes);
  // `count` bytes of the remote file from `first` on, in the ring.
  void HoldStored(std::int64_t first, std::int64_t count);
  // Appends the piece that continues the file, if one is held. kFailed when the write (or the
  // ring's read) failed; whatever of it was written stays, and nothing more is appended.
  [[nodiscard]] Step AppendNext();
  // The bytes in the file.
  [[nodiscard]] std::int64_t length() const { return length_; }
  // Why a piece from the ring could not be read, when that failed; empty otherwise.
  [[nodiscard]] std::string readFailure() const;
  // The storage of a piece appended, emptied, for a reply to arrive in; empty storage when
  // there is none. Reused, large pieces cost no allocation and no fresh pages; as many are kept
  // as were ever in use at once.
  [[nodiscard]] Bytes SpareStorage();

 private:
  struct Piece {
    Bytes bytes;
    std::int64_t stored = 0;  // bytes in the ring rather than in `bytes`
  };

  [[nodiscard]] bool AppendStored(std::int64_t count);

  AppendFile& file_;
  std::shared_ptr<RangeRing> ring_;
  std::atomic<std::int64_t> length_;
  // Guards what the holding threads share with the appending one.
  mutable std::mutex mutex_;
  bool failed_ = false;
  std::string readFailure_;
  std::map<std::int64_t, Piece> held_;
  std::vector<Bytes> spares_;
  Bytes copy_;  // the appending thread's alone
};

}  // namespace quorvane
