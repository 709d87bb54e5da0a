#include <windows.h>

#include <string>

#include "download/origin_mark.h"
#include "download/windows_file.h"

namespace quorvane {

namespace {

// FAT has no alternate data streams; where a stream name is not understood it could name a file
// of its own beside the download instead.
bool TakesStreams(const std::wstring& name) {
  DWORD flags = 0;
  std::wstring fileSystem;
  return FileSystemOf(name, flags, fileSystem) && (flags & FILE_NAMED_STREAMS) != 0;
}

}  // namespace

void MarkOrigin(const LocalPath& path, TargetLinks /*links*/, const OriginUrls& urls) {
  const std::wstring name = WideFileName(path);
  if (!TakesStreams(name)) {
    return;
  }
  const std::string text = ZoneIdentifierText(urls);
  // A stream of the named file's own, also when the name is a link: no link leads it elsewhere.
  WindowsFile stream(::CreateFileW((name + L":Zone.Identifier").c_str(), GENERIC_WRITE, 0, nullptr,
                                   CREATE_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!stream.IsOpen()) {
    return;
  }
  DWORD written = 0;
  static_cast<void>(::WriteFile(stream.Handle(), text.data(), static_cast<DWORD>(text.size()),
                                &written, nullptr));
}

}  // namespace quorvane
