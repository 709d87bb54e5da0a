#pragma once

#include <cstdint>
#include <string>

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

  // `path` in code page 936. kFailed also when someone else holds the file; kSymbolicLink only
  // when links are refused and the name is one.
  [[nodiscard]] OpenResult Open(const Text& path, TargetLinks links);
  // The length the file had when it was opened.
  [[nodiscard]] std::int64_t Length() const { return length_; }
  // Writes every byte at the end of the file. False when that fails; whatever was written
  // before the failure stays in the file.
  [[nodiscard]] bool Append(const Bytes& bytes);
  void Close();
  // Closes the file, and removes it again when this object created it and it is still empty,
  // so that a transfer that got nothing leaves nothing behind.
  void CloseRemovingIfUnused();
  // The system's words for why the last Open or Append failed (UTF-8, in the user's language
  // where the system has it).
  [[nodiscard]] const std::string& failureReason() const { return failureReason_; }

 private:
#ifdef _WIN32
  void* handle_ = nullptr;  // HANDLE; removal goes through it, so no name is kept
#else
  std::string path_;  // UTF-8
  int descriptor_ = -1;
#endif
  std::int64_t length_ = 0;
  bool created_ = false;
  std::string failureReason_;
};

}  // namespace quorvane
