#include "cli/console.h"

#include <unistd.h>

#include <string>

namespace quorvane {

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

void WriteText(std::FILE* stream, std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}

void RedrawLine(std::FILE* terminal, std::string_view line) {
  // Carriage return and erase-to-end keep the line in place however its width changes.
  WriteText(terminal, "\r" + std::string(line) + "\x1b[K");
  std::fflush(terminal);
}

}  // namespace quorvane
