/*
 * Wraps the Windows calls that the download code needs for names, error texts, volumes and
 * handles. Paths and messages cross between UTF-8 and wide text here. A WindowsFile owns one
 * handle, with INVALID_HANDLE_VALUE standing for none; its checks ask the open handle and not the
 * name, so the answer holds for the very file that was opened.
 */
#include "download/windows_file.h"

#include <utility>

#include "text/extended_length_path.h"
#include "text/wide_text.h"

namespace quorvane {

std::wstring WideFileName(const LocalPath& path) {
  return WideFromUtf8(ExtendedLengthPath(path.utf8));
}

std::string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  // Language 0: the user's language, else the system's, else English.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer, length);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  // When the system has no text, the length is 0 and the number stands in: error 5 would read
  // "error 5".
  if (text.empty()) {
    return "error " + std::to_string(error);
  }
  return Utf8FromWide(text);
}

// FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder as well as a file.
// `fileSystem` is assigned only on success.
bool FileSystemOf(const std::wstring& name, DWORD& flags, std::wstring& fileSystem) {
  // Asked through a handle of the file: asked by the volume's root, Wine reads the device for
  // its label and complains on stderr where it may not.
  const WindowsFile file(::CreateFileW(
      name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  wchar_t buffer[MAX_PATH + 1] = {};
  if (!file.IsOpen() || !::GetVolumeInformationByHandleW(file.Handle(), nullptr, 0, nullptr,
                                                         nullptr, &flags, buffer, MAX_PATH + 1)) {
    return false;
  }
  fileSystem = buffer;
  return true;
}

WindowsFile::~WindowsFile() {
  if (IsOpen()) ::CloseHandle(handle_);
}

DWORD WindowsFile::OpenFlags(TargetLinks links) {
  return FILE_ATTRIBUTE_NORMAL | (links == TargetLinks::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
}

// Refusing links works only on a handle opened with OpenFlags(kRefuse): a handle that followed a
// link reports the attributes of the link's target. The file type is asked first, which rules out
// pipes and consoles.
bool WindowsFile::IsPlainFile(TargetLinks links) const {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileType(handle_) == FILE_TYPE_DISK &&
         ::GetFileInformationByHandle(handle_, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (links == TargetLinks::kFollow ||
          (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0);
}

bool WindowsFile::IsLink() const {
  BY_HANDLE_FILE_INFORMATION information{};
  return ::GetFileInformationByHandle(handle_, &information) &&
         (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HANDLE WindowsFile::Release() {
  // Leaves the invalid value behind, so the destructor finds nothing to close.
  return std::exchange(handle_, INVALID_HANDLE_VALUE);
}

}  // namespace quorvane
