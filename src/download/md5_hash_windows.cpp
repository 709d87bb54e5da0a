#include "download/md5_hash.h"

// windows.h before bcrypt.h, which needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace quorvane {

namespace {

constexpr ULONG kMd5Bytes = 16;

}  // namespace

struct Md5Hash::State {
  State() {
    if (BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)) &&
        BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
      good = true;
    }
  }
  ~State() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool good = false;
};

Md5Hash::Md5Hash() : state_(std::make_unique<State>()) {}

Md5Hash::~Md5Hash() = default;

bool Md5Hash::Add(const unsigned char* bytes, std::size_t size) {
  // The hash takes a ULONG count at a time.
  constexpr std::size_t kMostPerCall = std::size_t{1} << 30;
  while (state_->good && size > 0) {
    const auto n = static_cast<ULONG>(std::min(size, kMostPerCall));
    // The routine does not write through its input, whatever its declaration says.
    state_->good =
        BCRYPT_SUCCESS(::BCryptHashData(state_->hash, const_cast<unsigned char*>(bytes), n, 0));
    bytes += n;
    size -= n;
  }
  return state_->good;
}

Text Md5Hash::Finish() {
  unsigned char digest[kMd5Bytes];
  if (!state_->good || !BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, digest, kMd5Bytes, 0))) {
    return {};
  }
  state_->good = false;
  return DigestHex(digest, kMd5Bytes);
}

}  // namespace quorvane
