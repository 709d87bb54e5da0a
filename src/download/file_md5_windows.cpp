#include "download/md5_check.h"

// windows.h before bcrypt.h, which needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <chrono>
#include <string>
#include <vector>

#include "download/windows_file.h"
#include "text/code_page.h"
#include "ui/keep_painted_period.h"

namespace quorvane {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1024} * 1024;
constexpr ULONG kMd5Bytes = 16;

class Md5Hash {
 public:
  Md5Hash() {
    if (BCRYPT_SUCCESS(
            ::BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_MD5_ALGORITHM, nullptr, 0))) {
      if (!BCRYPT_SUCCESS(::BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0))) {
        hash_ = nullptr;
      }
    }
  }
  ~Md5Hash() {
    if (hash_ != nullptr) ::BCryptDestroyHash(hash_);
    if (algorithm_ != nullptr) ::BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  Md5Hash(const Md5Hash&) = delete;
  Md5Hash& operator=(const Md5Hash&) = delete;

  [[nodiscard]] bool Ready() const { return hash_ != nullptr; }
  [[nodiscard]] bool Add(unsigned char* bytes, ULONG size) {
    return BCRYPT_SUCCESS(::BCryptHashData(hash_, bytes, size, 0));
  }
  [[nodiscard]] bool Finish(unsigned char (&digest)[kMd5Bytes]) {
    return BCRYPT_SUCCESS(::BCryptFinishHash(hash_, digest, kMd5Bytes, 0));
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

Text Hex(const unsigned char* digest, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  Text hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace

Text FileMd5(const Text& path, TargetLinks links, const std::function<void()>& whileHashing) {
  const WindowsFile file(::CreateFileW(WideFileName(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       WindowsFile::OpenFlags(links), nullptr));
  // Only a plain file on disk is read: not a link when links are refused, not a device.
  if (!file.IsOpen() || !file.IsPlainFile(links)) {
    return {};
  }
  Md5Hash md5;
  if (!md5.Ready()) {
    return {};
  }
  std::vector<unsigned char> block(kBlockBytes);
  auto lastCall = std::chrono::steady_clock::now();
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.Handle(), block.data(), static_cast<DWORD>(block.size()), &n, nullptr)) {
      return {};
    }
    if (n == 0) {
      break;
    }
    if (!md5.Add(block.data(), n)) {
      return {};
    }
    if (whileHashing && std::chrono::steady_clock::now() - lastCall >= kWhileWaitingPeriod) {
      whileHashing();
      lastCall = std::chrono::steady_clock::now();
    }
  }
  unsigned char digest[kMd5Bytes];
  if (!md5.Finish(digest)) {
    return {};
  }
  return Hex(digest, kMd5Bytes);
}

}  // namespace quorvane
