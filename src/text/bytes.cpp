/*
 * Copies bytes to and from text; only the way back stops at a zero byte.
 */
#include <algorithm>

#include "text/text.h"

namespace quorvane {

Bytes TextToBytes(const Text& text) {
  return Bytes(text.begin(), text.end());
}

Text BytesToText(const Bytes& bytes) {
  const auto zero = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return Text(bytes.begin(), zero);
}

}  // namespace quorvane
