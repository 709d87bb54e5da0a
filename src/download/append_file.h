#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "text/local_path.h"
#include "text/text.h"

namespace quorvane {

// Whether the local file may be reached through a symbolic link. A name that came from a
// server must not be: a link planted in the folder would send the bytes elsewhere.
enum class TargetLinks { kRefuse, kFollow };

// The local file a transfer appends to. It is created when missing, never truncated, and held
// under an exclusive lock for as long as it is open, so that two transfers into the same file
// (from this program or another) cannot interleave their ranges.
class AppendFile {
 public:
  enum class OpenResult { kOpened, kFailed, kSymbolicLink };

  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  ~AppendFile() { Close(); }

  // kFailed also when someone else holds the file; kSymbolicLink only when links are refused
  // and the name is one.
  [[nodiscard]] OpenResult Open(const LocalPath& path, TargetLinks links);
  // The length the file had when it was opened.
  [[nodiscard]] std::int64_t Length() const { return length_; }
  // Writes every byte at the end of the file. False when that fails; whatever was written
  // before the failure stays in the file.
  [[nodiscard]] bool Append(const Bytes& bytes);
  // Called after every Append that wrote all its bytes, with the file's length by this object's
  // count, on the thread that appended.
  void SetAppendedRoutine(std::function<void(std::int64_t length)> appended);
  // Reads the open file from `offset`, also on another thread while this one appends: the count
  // read, 0 at the file's end, -1 when it cannot be read.
  [[nodiscard]] std::int64_t ReadAt(std::int64_t offset, unsigned char* bytes,
                                    std::size_t size) const;
  // The file's length as the file system has it now, whoever wrote it; -1 when unknown.
  [[nodiscard]] std::int64_t LengthNow() const;
  void Close();
  // Closes the file, and removes it again when this object created it and it is still empty,
  // so that a transfer that got nothing leaves nothing behind.
  void CloseRemovingIfUnused();
  // The system's words for why the last Open or Append failed (UTF-8, in the user's language
  // where the system has it).
  [[nodiscard]] const std::string& failureReason() const { return failureReason_; }
  // The system's code for why the last Open failed (errno, or GetLastError on Windows); 0 when
  // the refusal was this class's own.
  [[nodiscard]] int failureError() const { return failureError_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;      // HANDLE; removal goes through it, so no name is kept
  void* readHandle_ = nullptr;  // HANDLE to the same file, with its own position
#else
  std::string path_;  // UTF-8
  int descriptor_ = -1;
#endif
  std::int64_t length_ = 0;
  std::int64_t end_ = 0;  // the length with what this object appended
  std::function<void(std::int64_t length)> appended_;
  bool created_ = false;
  std::string failureReason_;
  int failureError_ = 0;
};

}  // namespace quorvane
