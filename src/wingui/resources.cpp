#include "wingui/resources.h"

#include <windows.h>

namespace quorvane {
namespace {

// A resource of the program's own file; the system keeps it loaded as long as the program runs.
std::string_view Resource(const wchar_t* name, const wchar_t* type) {
  HRSRC found = ::FindResourceW(nullptr, name, type);
  HGLOBAL loaded = found == nullptr ? nullptr : ::LoadResource(nullptr, found);
  const void* bytes = loaded == nullptr ? nullptr : ::LockResource(loaded);
  if (bytes == nullptr) {
    return {};
  }
  return {static_cast<const char*>(bytes), ::SizeofResource(nullptr, found)};
}

}  // namespace

std::string_view BannerJpeg() {
  return Resource(L"BANNER", RT_RCDATA);
}

std::string_view BannerJpeg2x() {
  return Resource(L"BANNER2X", RT_RCDATA);
}

std::string_view SkinFile() {
  return Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
}

}  // namespace quorvane
