#include "app/user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

namespace quorvane {
namespace {

std::string Utf8(const wchar_t* wide) {
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

// The shell's known folder, ending with "\"; empty when the shell does not know it.
std::string KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) {
    folder = Utf8(path);
  }
  ::CoTaskMemFree(path);
  if (!folder.empty() && folder.back() != '\\') {
    folder += '\\';
  }
  return folder;
}

}  // namespace

std::string SkinFolder() {
  return KnownFolder(FOLDERID_LocalAppData) + "quorvane\\";
}

std::string DownloadFolder() {
  // The download command creates one folder level only; KF_FLAG_CREATE makes the known folder
  // itself exist, so "Taldrin\" can be made in it.
  std::string downloads = KnownFolder(FOLDERID_Downloads);
  if (downloads.empty()) {
    downloads = KnownFolder(FOLDERID_Profile);
  }
  return downloads + "Taldrin\\";
}

}  // namespace quorvane
