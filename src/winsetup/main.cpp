// quorvane-path.exe: the installer's and the uninstaller's hand on the system's PATH, which
// NSIS's own strings (1,024 characters in Debian's makensis) cannot hold whole.
//
//   quorvane-path.exe add FOLDER     puts FOLDER last on PATH unless an entry names it already
//   quorvane-path.exe remove FOLDER  takes every entry naming FOLDER off PATH
//
// PATH is the machine's (HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment),
// read and written whole at any length, its type (REG_EXPAND_SZ) and variables kept. The exit
// code says what was done (PathChange): 0 changed, 1 nothing to change, 2 failed and left as
// it was. It shows nothing: the installer tells the user, and broadcasts the change.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "winsetup/path_value.h"

namespace {

constexpr const wchar_t* kEnvironmentKey =
    L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

}  // namespace

int main() {
  using quorvane::PathChange;
  using quorvane::PathEdit;
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) {
    return static_cast<int>(PathChange::kFailed);
  }
  const std::wstring command = count == 3 ? arguments[1] : L"";
  const std::wstring folder = count == 3 ? arguments[2] : L"";
  ::LocalFree(arguments);
  if (command != L"add" && command != L"remove") {
    return static_cast<int>(PathChange::kFailed);
  }

  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironmentKey, 0,
                      KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) {
    return static_cast<int>(PathChange::kFailed);
  }
  const PathChange change = quorvane::EditPathValue(
      key, L"Path", command == L"add" ? PathEdit::kAdd : PathEdit::kRemove, folder);
  ::RegCloseKey(key);
  return static_cast<int>(change);
}
