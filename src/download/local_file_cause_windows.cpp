#include <windows.h>

#include <string>

#include "download/local_file_cause.h"
#include "download/windows_file.h"

namespace quorvane {

namespace {

// Windows says only "path not found" when a folder on the way is a file: the nearest part of the
// path that is there tells.
bool FileStandsInThePath(const std::wstring& name) {
  std::wstring part = name;
  for (;;) {
    const std::size_t separator = part.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator == 0) {
      return false;
    }
    part.resize(separator);
    const DWORD attributes = ::GetFileAttributesW(part.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
  }
}

bool IsFolder(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

OutcomeCode LocalFileCause(int systemError, const LocalPath& path) {
  switch (static_cast<DWORD>(systemError)) {
    // Another download's handle shares no writing.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return OutcomeCode::kFileInUse;
    // Windows says the same of a folder under the file's name, which is no question of
    // permission.
    case ERROR_ACCESS_DENIED:
      return IsFolder(WideFileName(path)) ? OutcomeCode::kCannotOpen : OutcomeCode::kAccessDenied;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return FileStandsInThePath(WideFileName(path)) ? OutcomeCode::kFolderIsFile
                                                     : OutcomeCode::kCannotOpen;
    default:
      return OutcomeCode::kCannotOpen;
  }
}

}  // namespace quorvane
