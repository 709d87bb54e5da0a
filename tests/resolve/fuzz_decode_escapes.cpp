// Escape decoding, the reply's field cutting and the file-name guard on arbitrary input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "resolve/decode_escapes.h"
#include "resolve/resolve_reply.h"
#include "resolve/safe_file_name.h"
#include "text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorvane;
  const Text text = BytesToText(Bytes(data, data + size));

  const std::string decoded = DecodeEscapes(text);
  if (decoded.find('\0') != std::string::npos || !IsUtf8(decoded)) __builtin_trap();

  const ResolvedFile resolved = ReadResolveReply(text);
  if (resolved.responseText != text) __builtin_trap();

  // Whatever the name, the file it names must stay directly inside the chosen folder, under a
  // name the file system takes.
  for (const std::string& name : {text, decoded, resolved.unicodeFileName}) {
    const std::string posix = SafeFileName(name, PathStyle::kPosix);
    if (posix.find_first_of("/\\") != std::string::npos || posix == "." || posix == ".." ||
        posix.size() > 255 || !IsUtf8(posix)) {
      __builtin_trap();
    }
    const std::string windows = SafeFileName(name, PathStyle::kWindows);
    if (windows.find_first_of("/\\<>:\"|?*") != std::string::npos || windows.ends_with('.') ||
        windows.ends_with(' ') || Utf16Length(windows) > 255 || !IsUtf8(windows)) {
      __builtin_trap();
    }
  }
  return 0;
}
