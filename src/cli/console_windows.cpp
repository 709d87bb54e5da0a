#include <windows.h>

#include <io.h>

#include <string>

#include "cli/console.h"
#include "text/wide_text.h"

namespace quorvane {

namespace {

// The console behind `stream`, or nothing when it is a file, a pipe or the NUL device.
HANDLE ConsoleOf(std::FILE* stream) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
  return ConsoleOf(stream) != nullptr;
}

void WriteText(std::FILE* stream, std::string_view utf8) {
  // What the stream still holds goes first, so that the order of the output is kept.
  std::fflush(stream);
  if (HANDLE console = ConsoleOf(stream)) {
    // A console shows bytes through its code page, which may hold no Chinese, and splits a
    // character whose bytes arrive in pieces; UTF-16 needs neither.
    const std::wstring wide = WideFromUtf8(utf8);
    DWORD written = 0;
    ::WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // One write for the whole text: an unbuffered stream would split it.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!::WriteFile(handle, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) ||
        written == 0) {
      return;
    }
    utf8.remove_prefix(written);
  }
}

void RedrawLine(std::FILE* terminal, std::string_view line) {
  WriteText(terminal, "\r" + std::string(line));
  // A console may not act on terminal sequences (older Windows, Wine): its own call erases.
  HANDLE console = ConsoleOf(terminal);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (console != nullptr && ::GetConsoleScreenBufferInfo(console, &info)) {
    DWORD erased = 0;
    ::FillConsoleOutputCharacterW(console, L' ',
                                  static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X),
                                  info.dwCursorPosition, &erased);
  }
}

}  // namespace quorvane
