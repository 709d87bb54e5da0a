/*
 * Turns digest bytes into lowercase hexadecimal, high four bits first: 0x3a gives "3a", length 0
 * gives empty text.
 */
#include "download/md5_hash.h"

namespace quorvane {

Text DigestHex(const unsigned char* digest, std::size_t length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text hex;
  for (std::size_t i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace quorvane
