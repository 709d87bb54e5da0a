/*
 * Cuts pieces from the start, end or middle of a text; a count of zero or less gives an empty
 * text.
 */
#include <cstddef>

#include "text/text.h"

namespace quorvane {

int TextLength(const Text& text) {
  return static_cast<int>(text.size());
}

Text TextLeft(const Text& text, int n) {
  return n <= 0 ? Text{} : text.substr(0, static_cast<std::size_t>(n));
}

Text TextRight(const Text& text, int n) {
  if (n <= 0) return {};
  // Without this limit, a count above the size would make the subtraction below wrap around.
  const auto kept = std::min(static_cast<std::size_t>(n), text.size());
  return text.substr(text.size() - kept);
}

// `start` counts from 1: start 2 and n 2 on "abcd" give "bc".
Text TextMid(const Text& text, int start, int n) {
  if (start < 1 || n <= 0 || static_cast<std::size_t>(start) > text.size()) return {};
  return text.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(n));
}

}  // namespace quorvane
