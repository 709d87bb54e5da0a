#include "download/md5_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "download/md5_hash.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

constexpr std::size_t kBlockBytes = std::size_t{1024} * 1024;

// Closes the descriptor on every way out.
struct Descriptor {
  explicit Descriptor(int value) : fd(value) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

}  // namespace

Text FileMd5(const LocalPath& path, TargetLinks links, const std::function<void()>& whileHashing) {
  const std::string& name = path.utf8;
  // Not blocking, so that something other than a file planted under the name (a pipe) cannot
  // hold the program; it is refused below.
  const Descriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK |
                                                 (links == TargetLinks::kRefuse ? O_NOFOLLOW : 0)));
  struct stat status {};
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return {};
  }
  Md5Hash md5;
  std::vector<unsigned char> block(kBlockBytes);
  auto lastCall = std::chrono::steady_clock::now();
  for (;;) {
    const ssize_t n = ::read(file.fd, block.data(), block.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return {};
    }
    if (n == 0) {
      break;
    }
    if (!md5.Add(block.data(), static_cast<std::size_t>(n))) {
      return {};
    }
    if (whileHashing && std::chrono::steady_clock::now() - lastCall >= kWhileWaitingPeriod) {
      whileHashing();
      lastCall = std::chrono::steady_clock::now();
    }
  }
  return md5.Finish();
}

}  // namespace quorvane
