#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace quorvane {

// A string value of the registry as stored: its type (REG_SZ, or REG_EXPAND_SZ with its
// variables unexpanded) and its whole text, whatever its length.
struct StoredText {
  bool exists = false;
  DWORD type = REG_EXPAND_SZ;
  std::wstring text;
};

// Reads the value `name` of `key` whole into `value`; a value that does not exist is read as
// such. False when it cannot be read whole, or is not one string of text (another type, an odd
// number of bytes, a character 0 before its end): such a value is not to be written back.
[[nodiscard]] bool ReadStoredText(HKEY key, const wchar_t* name, StoredText& value);

// Writes `value` as `name` of `key`, with its type, and reads it back: true only when the
// registry holds exactly that.
[[nodiscard]] bool WriteStoredText(HKEY key, const wchar_t* name, const StoredText& value);

// What an addition to PATH or a removal from it did. The numbers are the helper program's exit
// codes, which the installer and the uninstaller act on.
enum class PathChange : int {
  kChanged = 0,    // written back, the folder added or its entries taken off
  kUnchanged = 1,  // an entry named the folder already, or none named it: nothing written
  kFailed = 2,     // not read whole, not written, or the folder not one that can be an entry;
                   // the value is as it was
};

enum class PathEdit { kAdd, kRemove };

// Adds `folder` to the PATH value `name` of `key` (PathWithFolder), or takes its entries off
// (PathWithoutFolder); the value keeps its type. A value that cannot be read whole is left
// alone, and one whose writing was not read back as written is restored.
[[nodiscard]] PathChange EditPathValue(HKEY key, const wchar_t* name, PathEdit edit,
                                       std::wstring_view folder);

}  // namespace quorvane
