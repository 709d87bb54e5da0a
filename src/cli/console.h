#pragma once

#include <cstdio>
#include <string_view>

namespace quorvane {

// Whether `stream` is a terminal the progress line can be drawn on: on Windows, a console.
[[nodiscard]] bool IsTerminal(std::FILE* stream);
// A UTF-8 text, written in one piece. A Windows console takes it as UTF-16, whatever its code
// page; a file, a pipe and a Linux terminal take the UTF-8 bytes.
void WriteText(std::FILE* stream, std::string_view utf8);
// Draws `line` over the terminal's current line, erasing whatever stood after it there.
void RedrawLine(std::FILE* terminal, std::string_view line);

}  // namespace quorvane
