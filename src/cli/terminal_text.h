#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "text/text.h"

namespace quorvane {

// Texts come from servers and users, so none reaches the terminal as it is: every control
// character (C0, DEL, C1) and every byte that is not UTF-8 is written as "\xNN" (ESC as "\x1b",
// a line feed as "\x0a"), so a text stays on its line and nothing in it acts on the terminal.
[[nodiscard]] std::string VisibleText(std::string_view utf8);

// Texts are code page 936 inside and UTF-8 on the terminal; one text, one line.
void PrintLine(std::FILE* stream, const Text& text);
// A UTF-8 text, one line.
void PrintMessage(std::FILE* stream, const std::string& utf8);
// A reason on stderr, prefixed with the program's name.
void PrintError(const std::string& utf8Reason);
// A reply's raw header block: each line shown as a text, the CR LF after it kept.
void WriteHeaderBlock(std::FILE* stream, const Text& block);
// Raw bytes, unconverted: the data a command was asked for.
void WriteBytes(std::FILE* stream, const Bytes& bytes);

}  // namespace quorvane
