#include "download/append_file.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "download/windows_file.h"

namespace quorvane {

namespace {

// Appending only, and DELETE so that a file that stayed empty can be removed through this very
// handle. Others may read the file, never write it, for as long as it is open: that is the
// exclusive lock.
constexpr DWORD kAccess = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | DELETE | SYNCHRONIZE;
constexpr DWORD kSharing = FILE_SHARE_READ;

HANDLE OpenWide(const std::wstring& name, DWORD disposition, TargetLinks links) {
  return ::CreateFileW(name.c_str(), kAccess, kSharing, nullptr, disposition,
                       WindowsFile::OpenFlags(links), nullptr);
}

}  // namespace

AppendFile::OpenResult AppendFile::Open(const LocalPath& path, TargetLinks links) {
  Close();
  failureReason_.clear();
  failureError_ = 0;
  const std::wstring name = WideFileName(path);
  // Exclusive creation first: only a file that did not exist at all counts as created here, so
  // a file that was there before is never removed.
  bool created = true;
  HANDLE handle = OpenWide(name, CREATE_NEW, links);
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS) {
    created = false;
    handle = OpenWide(name, OPEN_ALWAYS, links);
  }
  WindowsFile file(handle);
  if (!file.IsOpen()) {
    failureError_ = static_cast<int>(::GetLastError());
    failureReason_ = SystemErrorText(static_cast<DWORD>(failureError_));
    return OpenResult::kFailed;
  }
  // A link was opened as itself, not followed: nothing is written through it.
  if (links == TargetLinks::kRefuse && file.IsLink()) {
    return OpenResult::kSymbolicLink;
  }
  // A folder opened for appending is what Windows itself refuses with "access denied"; a
  // folder is no question of permission, so no code of the system's goes with it.
  if (!file.IsPlainFile(links)) {
    failureReason_ = SystemErrorText(ERROR_ACCESS_DENIED);
    return OpenResult::kFailed;
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file.Handle(), &size)) {
    failureError_ = static_cast<int>(::GetLastError());
    failureReason_ = SystemErrorText(static_cast<DWORD>(failureError_));
    return OpenResult::kFailed;
  }
  handle_ = file.Release();
  // A handle of its own to read the file as it grows: reading through the appending one would
  // move the position it shares. Sharing what the appending handle holds: writing and removal.
  readHandle_ = ::ReOpenFile(handle_, GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  if (readHandle_ == INVALID_HANDLE_VALUE) {
    readHandle_ = nullptr;
  }
  length_ = size.QuadPart;
  end_ = length_;
  created_ = created;
  return OpenResult::kOpened;
}

bool AppendFile::Append(const Bytes& bytes) {
  if (handle_ == nullptr) {
    return false;
  }
  constexpr std::size_t kMostPerWrite = std::size_t{1} << 30;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const auto size = static_cast<DWORD>(std::min(bytes.size() - written, kMostPerWrite));
    DWORD n = 0;
    // A write that makes no progress would loop for ever; it counts as a failure.
    if (!::WriteFile(handle_, bytes.data() + written, size, &n, nullptr)) {
      failureReason_ = SystemErrorText(::GetLastError());
      return false;
    }
    if (n == 0) {
      failureReason_ = SystemErrorText(ERROR_DISK_FULL);
      return false;
    }
    written += n;
  }
  end_ += static_cast<std::int64_t>(written);
  if (appended_) appended_(end_);
  return true;
}

void AppendFile::SetAppendedRoutine(std::function<void(std::int64_t length)> appended) {
  appended_ = std::move(appended);
}

std::int64_t AppendFile::ReadAt(std::int64_t offset, unsigned char* bytes, std::size_t size) const {
  if (readHandle_ == nullptr) {
    return -1;
  }
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD n = 0;
  const auto most = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  if (!::ReadFile(readHandle_, bytes, most, &n, &at)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return n;
}

std::int64_t AppendFile::LengthNow() const {
  LARGE_INTEGER size{};
  return handle_ != nullptr && ::GetFileSizeEx(handle_, &size) ? size.QuadPart : -1;
}

void AppendFile::Close() {
  if (readHandle_ != nullptr) {
    ::CloseHandle(readHandle_);
    readHandle_ = nullptr;
  }
  if (handle_ != nullptr) {
    // Closing the handle ends the lock, and carries out a removal asked for before.
    ::CloseHandle(handle_);
    handle_ = nullptr;
  }
  created_ = false;
}

void AppendFile::CloseRemovingIfUnused() {
  LARGE_INTEGER size{};
  if (handle_ != nullptr && created_ && ::GetFileSizeEx(handle_, &size) && size.QuadPart == 0) {
    // Marked through the handle, so it is this very file whatever its name leads to now.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    ::SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition);
  }
  Close();
}

}  // namespace quorvane
