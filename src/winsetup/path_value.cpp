#include "winsetup/path_value.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "winsetup/path_entries.h"

namespace quorvane {

namespace {

std::wstring ExpandedText(std::wstring_view text) {
  const std::wstring source(text);
  const DWORD length = ::ExpandEnvironmentStringsW(source.c_str(), nullptr, 0);
  if (length == 0) {
    return source;
  }
  std::wstring expanded(length, L'\0');
  const DWORD written = ::ExpandEnvironmentStringsW(source.c_str(), expanded.data(), length);
  if (written == 0 || written > length) {
    return source;
  }
  expanded.resize(written - 1);
  return expanded;
}

}  // namespace

bool ReadStoredText(HKEY key, const wchar_t* name, StoredText& value) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = ::RegQueryValueExW(key, name, nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) {
    value = StoredText{};
    return true;
  }
  std::vector<BYTE> data;
  // The value may grow between the two calls: asked again with the size then given.
  for (int attempt = 0; attempt < 8 && status == ERROR_SUCCESS; ++attempt) {
    data.assign(size, 0);
    DWORD read = size;
    status = ::RegQueryValueExW(key, name, nullptr, &type, data.data(), &read);
    if (status == ERROR_MORE_DATA) {
      size = read > size ? read : size * 2;
      status = ERROR_SUCCESS;
      continue;
    }
    if (status != ERROR_SUCCESS) {
      break;
    }
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || read % sizeof(wchar_t) != 0) {
      return false;
    }
    std::wstring text(read / sizeof(wchar_t), L'\0');
    std::copy(data.begin(), data.begin() + read, reinterpret_cast<BYTE*>(text.data()));
    // The stored value ends with one character 0, or with none; any other is part of no text.
    while (!text.empty() && text.back() == L'\0') {
      text.pop_back();
    }
    if (text.find(L'\0') != std::wstring::npos) {
      return false;
    }
    value = StoredText{.exists = true, .type = type, .text = std::move(text)};
    return true;
  }
  return false;
}

bool WriteStoredText(HKEY key, const wchar_t* name, const StoredText& value) {
  const auto bytes = static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t));
  if (::RegSetValueExW(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.text.c_str()),
                       bytes) != ERROR_SUCCESS) {
    return false;
  }
  StoredText written;
  return ReadStoredText(key, name, written) && written.exists && written.type == value.type &&
         written.text == value.text;
}

PathChange EditPathValue(HKEY key, const wchar_t* name, PathEdit edit, std::wstring_view folder) {
  // A folder is one entry: no quotes in it (Windows allows none in a name), quoted when it holds
  // a semicolon, which would otherwise split it.
  if (folder.empty() || folder.find(L'"') != std::wstring_view::npos) {
    return PathChange::kFailed;
  }
  std::wstring entry(folder);
  if (entry.find(L';') != std::wstring::npos) {
    entry = L"\"" + entry + L"\"";
  }

  StoredText before;
  if (!ReadStoredText(key, name, before)) {
    return PathChange::kFailed;
  }
  const std::optional<std::wstring> after =
      edit == PathEdit::kAdd ? PathWithFolder(before.text, entry, ExpandedText)
                             : PathWithoutFolder(before.text, entry, ExpandedText);
  if (!after) {
    return PathChange::kUnchanged;
  }
  // A PATH made here is stored as Windows stores its own, with variables kept for later.
  StoredText changed{
      .exists = true, .type = before.exists ? before.type : REG_EXPAND_SZ, .text = *after};
  if (WriteStoredText(key, name, changed)) {
    return PathChange::kChanged;
  }
  if (before.exists) {
    (void)WriteStoredText(key, name, before);
  } else {
    ::RegDeleteValueW(key, name);
  }
  return PathChange::kFailed;
}

}  // namespace quorvane
