#include "app/settings_file.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "text/wide_text.h"

namespace quorvane {
namespace {

// The longest value the profile calls give back whole.
constexpr DWORD kValueChars = 32767;

// Absent when the file has no such key, or an empty value, which no setting may have.
std::optional<std::string> ValueOf(const std::wstring& file, const char* group, const char* key) {
  std::wstring value(kValueChars, L'\0');
  const DWORD length =
      ::GetPrivateProfileStringW(WideFromUtf8(group).c_str(), WideFromUtf8(key).c_str(), L"",
                                 value.data(), kValueChars, file.c_str());
  if (length == 0) {
    return std::nullopt;
  }
  value.resize(length);
  return Utf8FromWide(value);
}

bool Put(const std::wstring& file, const char* group, const char* key, const std::string& value) {
  return ::WritePrivateProfileStringW(WideFromUtf8(group).c_str(), WideFromUtf8(key).c_str(),
                                      WideFromUtf8(value).c_str(), file.c_str()) != FALSE;
}

// An empty file that starts with the UTF-16 byte-order mark: the profile calls then write
// every character, where a file in the system's code page would lose what it cannot hold.
bool CreateUnicodeFile(const std::wstring& path) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  constexpr unsigned char kMark[] = {0xff, 0xfe};
  DWORD written = 0;
  const bool ok =
      ::WriteFile(file, kMark, sizeof kMark, &written, nullptr) != FALSE && written == sizeof kMark;
  return ::CloseHandle(file) != FALSE && ok;
}

}  // namespace

std::string SettingsFile() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &path))) {
    folder = Utf8FromWide(path);
  }
  ::CoTaskMemFree(path);
  return folder + "\\Quorvane\\quorvane.ini";
}

StoredSettings ReadSettingsFile(const std::string& path) {
  const std::wstring file = WideFromUtf8(path);
  if (::GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return {};
  }
  return {ValueOf(file, kDownloadGroup, kConnectionsKey), ValueOf(file, kDownloadGroup, kFolderKey),
          ValueOf(file, kResolveGroup, kBaseKey)};
}

bool WriteSettingsFile(const std::string& path, int connections, const std::string& folder) {
  const std::wstring file = WideFromUtf8(path);
  const std::wstring fresh = file + L".new";
  const std::optional<std::string> base = ReadSettingsFile(path).resolverBase;
  const std::wstring parent = file.substr(0, file.find_last_of(L'\\'));
  if (!::CreateDirectoryW(parent.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  bool written = CreateUnicodeFile(fresh) &&
                 Put(fresh, kDownloadGroup, kConnectionsKey, std::to_string(connections)) &&
                 Put(fresh, kDownloadGroup, kFolderKey, folder) &&
                 (!base || Put(fresh, kResolveGroup, kBaseKey, *base));
  // The profile calls may keep what they wrote in memory until asked to flush it.
  ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, fresh.c_str());
  written = written && ::MoveFileExW(fresh.c_str(), file.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
  if (!written) {
    ::DeleteFileW(fresh.c_str());
  }
  return written;
}

}  // namespace quorvane
