#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "download/append_file.h"
#include "text/text.h"

namespace quorvane {

// Appends pieces of the remote file in the order of the file, whatever order they come in, so
// that the local file is always a prefix of the remote file and its length the whole resume
// state. A piece that arrives before the bytes in front of it waits in memory.
class InOrderWriter {
 public:
  enum class Step { kNothing, kAppended, kFailed };

  explicit InOrderWriter(AppendFile& file) : file_(file), length_(file.Length()) {}

  // `bytes` are the remote file's from `first` on; pieces never overlap.
  void Hold(std::int64_t first, Bytes bytes);
  // Appends the piece that continues the file, if one is held. kFailed when the write failed;
  // whatever of it was written stays, and nothing more is appended.
  [[nodiscard]] Step AppendNext();
  // The bytes in the file.
  [[nodiscard]] std::int64_t length() const { return length_; }
  // The storage of a piece appended, emptied, for a reply to arrive in; empty storage when
  // there is none. Reused, large pieces cost no allocation and no fresh pages; as many are kept
  // as were ever in use at once.
  [[nodiscard]] Bytes SpareStorage();

 private:
  AppendFile& file_;
  std::int64_t length_;
  bool failed_ = false;
  std::map<std::int64_t, Bytes> held_;
  std::vector<Bytes> spares_;
};

}  // namespace quorvane
