#include "app/user_folders.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "text/wide_text.h"

namespace quorvane {
namespace {

// The shell's known folder, ending with "\"; empty when the shell does not know it.
std::string KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) {
    folder = Utf8FromWide(path);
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
