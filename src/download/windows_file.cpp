#include "download/windows_file.h"

#include <utility>

#include "text/code_page.h"

namespace quorvane {

std::wstring WideFileName(const Text& path) {
  const std::u16string utf16 = Utf16FromCp936(path);
  return {utf16.begin(), utf16.end()};
}

WindowsFile::~WindowsFile() {
  if (IsOpen()) ::CloseHandle(handle_);
}

DWORD WindowsFile::OpenFlags(TargetLinks links) {
  return FILE_ATTRIBUTE_NORMAL | (links == TargetLinks::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
}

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
  return std::exchange(handle_, INVALID_HANDLE_VALUE);
}

}  // namespace quorvane
