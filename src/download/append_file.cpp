#include "download/append_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace quorvane {

namespace {

// strerror_r as glibc has it: the text may be a static one rather than `buffer`.
std::string ReasonOf(int error) {
  char buffer[256] = {};
  return ::strerror_r(error, buffer, sizeof buffer);
}

bool IsSymbolicLink(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

}  // namespace

AppendFile::OpenResult AppendFile::Open(const LocalPath& path, TargetLinks links) {
  Close();
  failureReason_.clear();
  failureError_ = 0;
  const std::string& name = path.utf8;
  // Refused at the open itself, so that no link can be planted between a check and the open.
  // Readable too, so that the file can be hashed as it grows; a file we may only write is
  // still appended to.
  const int flags =
      O_RDWR | O_APPEND | O_CLOEXEC | (links == TargetLinks::kRefuse ? O_NOFOLLOW : 0);
  // Exclusive creation first: only a file that did not exist at all counts as created here, so
  // a file that was there before is never removed.
  bool created = true;
  int descriptor = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0644);
  if (descriptor < 0 && errno == EEXIST) {
    created = false;
    descriptor = ::open(name.c_str(), flags | O_CREAT, 0644);
    if (descriptor < 0 && errno == EACCES) {
      descriptor = ::open(name.c_str(), (flags & ~O_RDWR) | O_WRONLY | O_CREAT, 0644);
    }
  }
  if (descriptor < 0) {
    const int error = errno;
    if (error == ELOOP && links == TargetLinks::kRefuse && IsSymbolicLink(name)) {
      return OpenResult::kSymbolicLink;
    }
    failureReason_ = ReasonOf(error);
    failureError_ = error;
    return OpenResult::kFailed;
  }
  struct stat status {};
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || ::fstat(descriptor, &status) != 0) {
    failureError_ = errno;
    failureReason_ = ReasonOf(failureError_);
    ::close(descriptor);
    return OpenResult::kFailed;
  }
  path_ = name;
  descriptor_ = descriptor;
  length_ = static_cast<std::int64_t>(status.st_size);
  end_ = length_;
  created_ = created;
  return OpenResult::kOpened;
}

bool AppendFile::Append(const Bytes& bytes) {
  if (descriptor_ < 0) {
    return false;
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A write that makes no progress would loop for ever; it counts as a failure.
    if (n <= 0) {
      failureReason_ = ReasonOf(n < 0 ? errno : ENOSPC);
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  end_ += static_cast<std::int64_t>(written);
  if (appended_) appended_(end_);
  return true;
}

void AppendFile::SetAppendedRoutine(std::function<void(std::int64_t length)> appended) {
  appended_ = std::move(appended);
}

std::int64_t AppendFile::ReadAt(std::int64_t offset, unsigned char* bytes, std::size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(descriptor_, bytes, size, static_cast<off_t>(offset));
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::int64_t AppendFile::LengthNow() const {
  struct stat status {};
  return ::fstat(descriptor_, &status) == 0 ? static_cast<std::int64_t>(status.st_size) : -1;
}

void AppendFile::Close() {
  if (descriptor_ >= 0) {
    // Closing the last descriptor releases the lock.
    ::close(descriptor_);
    descriptor_ = -1;
  }
  path_.clear();
  created_ = false;
}

void AppendFile::CloseRemovingIfUnused() {
  struct stat own {};
  struct stat named {};
  // Removed while still locked, and only while the name still leads to this very file.
  if (descriptor_ >= 0 && created_ && ::fstat(descriptor_, &own) == 0 && own.st_size == 0 &&
      ::lstat(path_.c_str(), &named) == 0 && named.st_dev == own.st_dev &&
      named.st_ino == own.st_ino) {
    ::unlink(path_.c_str());
  }
  Close();
}

}  // namespace quorvane
