#include "resolve/safe_file_name.h"

#include <cstddef>

#include "text/character_walk.h"

namespace quorvane {
namespace {

bool IsUnsafeAscii(unsigned char b) {
  return b < 0x20 || b == 0x7F || b == '/' || b == '\\';
}

}  // namespace

Text SafeFileName(const Text& name) {
  if (name == "." || name == "..") return {};
  // Walks by characters so that a second byte equal to "\" stays part of its character, but
  // only over well-formed pairs: a lead byte before an ASCII byte would otherwise shield a "/"
  // that the conversion to the desktop's encoding later sets free.
  Text safe;
  safe.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      safe += IsUnsafeAscii(b) ? '_' : name[i];
      ++i;
    } else if (Cp936PairWidth(name, i) == 2) {
      safe.append(name, i, 2);
      i += 2;
    } else {
      safe += '_';
      ++i;
    }
  }
  return safe;
}

}  // namespace quorvane
