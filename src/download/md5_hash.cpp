#include "download/md5_hash.h"

#include <openssl/evp.h>

namespace quorvane {

struct Md5Hash::State {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(),
                                                                  &EVP_MD_CTX_free};
  bool good = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1;
};

Md5Hash::Md5Hash() : state_(std::make_unique<State>()) {}

Md5Hash::~Md5Hash() = default;

bool Md5Hash::Add(const unsigned char* bytes, std::size_t size) {
  state_->good = state_->good && EVP_DigestUpdate(state_->context.get(), bytes, size) == 1;
  return state_->good;
}

Text Md5Hash::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!state_->good || EVP_DigestFinal_ex(state_->context.get(), digest, &length) != 1) {
    return {};
  }
  state_->good = false;
  return DigestHex(digest, length);
}

}  // namespace quorvane
