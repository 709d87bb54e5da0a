#pragma once

#include <cstddef>
#include <memory>

#include "text/text.h"

namespace quorvane {

// An MD5 fed in pieces, through the platform's own cryptography.
class Md5Hash {
 public:
  Md5Hash();
  ~Md5Hash();
  Md5Hash(const Md5Hash&) = delete;
  Md5Hash& operator=(const Md5Hash&) = delete;

  // False when the hash could not be made or fed; it then stays failed.
  [[nodiscard]] bool Add(const unsigned char* bytes, std::size_t size);
  // The digest as 32 lower-case hexadecimal digits; empty when any step failed. Called once.
  [[nodiscard]] Text Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// `length` bytes of a digest as lower-case hexadecimal digits, as MD5s are written.
[[nodiscard]] Text DigestHex(const unsigned char* digest, std::size_t length);

}  // namespace quorvane
