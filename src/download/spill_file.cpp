/*
 * Holds byte ranges at their own offsets in a temporary file next to the download. OpenBeside
 * makes the descriptor, the object owns it and the destructor closes it. Reads and writes name
 * their offset on each call, so they share no file position; a failed one leaves its reason for
 * failureReason.
 */
#include "download/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace quorvane {

namespace {

std::string ReasonOf(int error) {
  char buffer[256] = {};
  // The GNU strerror_r may return a text of its own and leave the buffer untouched, so its result
  // is what counts.
  return ::strerror_r(error, buffer, sizeof buffer);
}

// "a.bin" gives ".", "/a.bin" gives "/", "/x/a.bin" gives "/x".
std::string FolderOf(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

std::shared_ptr<SpillFile> SpillFile::OpenBeside(const LocalPath& target) {
  const std::string folder = FolderOf(target.utf8);
  int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (descriptor < 0) {
    // A file system without unnamed files: a named one, unlinked at once.
    std::string pattern = folder + "/.quorvane-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp writes the chosen name over the X's, so it needs a writable, terminated array.
    name.push_back('\0');
    descriptor = ::mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    ::unlink(name.data());
  }
  return std::shared_ptr<SpillFile>(new SpillFile(descriptor));
}

SpillFile::~SpillFile() {
  ::close(descriptor_);
}

bool SpillFile::WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::pwrite(descriptor_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so a full disk is reported.
      Failed(ReasonOf(n < 0 ? errno : ENOSPC));
      return false;
    }
    bytes += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

bool SpillFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::pread(descriptor_, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero means the file ends before the range does: an error here, as the caller needs the
      // whole count.
      Failed(ReasonOf(n < 0 ? errno : EIO));
      return false;
    }
    bytes += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

void SpillFile::Release(std::int64_t offset, std::size_t count) {
  // A file system that cannot punch holes keeps the bytes; nothing depends on their going.
  static_cast<void>(::fallocate(descriptor_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
                                static_cast<off_t>(offset), static_cast<off_t>(count)));
}

}  // namespace quorvane
