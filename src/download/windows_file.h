#pragma once

#include <windows.h>

#include <string>

#include "download/append_file.h"
#include "text/local_path.h"

namespace quorvane {

// A file name as the wide-character file API takes it, at any length.
[[nodiscard]] std::wstring WideFileName(const LocalPath& path);

// The system's text for `error`, in the user's language, as UTF-8 without the line break it
// ends with.
[[nodiscard]] std::string SystemErrorText(DWORD error);

// The file system's name ("NTFS", "FAT32" ...) and flags of the volume that holds the existing
// file or folder `name`; false when the system does not say.
[[nodiscard]] bool FileSystemOf(const std::wstring& name, DWORD& flags, std::wstring& fileSystem);

// A handle of the Windows file API, closed when this object goes.
class WindowsFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;
  ~WindowsFile();

  // The flags for CreateFileW: with links refused, a link is opened as itself, so that it can
  // be recognised and refused rather than followed.
  [[nodiscard]] static DWORD OpenFlags(TargetLinks links);

  [[nodiscard]] bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  [[nodiscard]] HANDLE Handle() const { return handle_; }
  // True for a file on disk that is neither a folder nor, when links are refused, a link.
  [[nodiscard]] bool IsPlainFile(TargetLinks links) const;
  // True when the handle is a symbolic link (or another reparse point) opened as itself.
  [[nodiscard]] bool IsLink() const;
  // Hands the handle over; this object no longer closes it.
  [[nodiscard]] HANDLE Release();

 private:
  HANDLE handle_;
};

}  // namespace quorvane
