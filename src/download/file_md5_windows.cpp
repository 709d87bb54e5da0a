/*
 * Hashes a file on disk and returns its MD5 as text. The path is opened and checked, then blocks
 * of 1 MiB pass from ReadFile to Md5Hash until a read yields no bytes. A failed open, check, read
 * or Add gives empty text, not the digest of a part.
 */
#include "download/md5_check.h"

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

#include "download/md5_hash.h"
#include "download/windows_file.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1024} * 1024;

}  // namespace

Text FileMd5(const LocalPath& path, TargetLinks links, const std::function<void()>& whileHashing) {
  // Sharing for writing lets the open succeed while another handle still has the file open for
  // writing.
  const WindowsFile file(::CreateFileW(WideFileName(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       WindowsFile::OpenFlags(links), nullptr));
  // Only a plain file on disk is read: not a link when links are refused, not a device.
  if (!file.IsOpen() || !file.IsPlainFile(links)) {
    return {};
  }
  Md5Hash md5;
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
      // Taken after the routine returns, so its own running time does not count towards the next
      // period.
      lastCall = std::chrono::steady_clock::now();
    }
  }
  return md5.Finish();
}

}  // namespace quorvane
