#pragma once

#include <string>

#include "text/folder_path.h"

namespace quorvane {

// A resolved name (UTF-8) made one file name that stays inside the chosen folder and that the
// platform's file systems take:
// - "/", "\", control characters and bytes that start no UTF-8 character become "_"; "." and
//   ".." become the empty text, which no file can be opened under.
// - Windows only: < > : " | ? * become their full-width forms (＜ ＞ ： ＂ ｜ ？ ＊); trailing dots
//   and spaces go; a device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1–COM9, LPT1–LPT9,
//   in any case, alone or before a ".") gets "_" after it: "CON.mp4" is "CON_.mp4".
// - A name longer than 255 bytes (POSIX) or 255 UTF-16 units (Windows) is cut at a character
//   boundary before its extension: its last "." and up to 16 characters after it. A longer
//   "extension" is no extension, and the name is cut at its end.
// Other characters stay as they are.
[[nodiscard]] std::string SafeFileName(const std::string& name, PathStyle style = kNativePathStyle);

}  // namespace quorvane
