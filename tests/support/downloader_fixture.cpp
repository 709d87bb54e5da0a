/*
 * Sets up a downloader with a temporary folder, a supplied request and callbacks that record what
 * they are told. Prepare must run before a test starts a download: it installs the callbacks, then
 * sets target, source and chunk size. Each callback records its call first and then runs the
 * test's hook, if set, so a hook already sees the call it is inside. The rest makes links and
 * checks or holds file locks, once for Windows and once for POSIX.
 */
#include "support/downloader_fixture.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <filesystem>

#include "support/child_process.h"
#include "text/code_page.h"

namespace quorvane::test {

// Members are initialised in the order of their declaration, so `folder` has to be declared before
// `target`, which is built from it.
DownloaderFixture::DownloaderFixture()
    : folder(MakeTempFolder("download-test")),
      target(folder + "/file.bin"),
      downloader(
          [this]() -> std::shared_ptr<HttpRequest> {
            // The downloader gets whatever `request` holds at the time of the call; the counter
            // shows how often it asked.
            ++requestsMade;
            return request;
          },
          clock) {}

DownloaderFixture::~DownloaderFixture() {
  std::filesystem::remove_all(folder);
}

void DownloaderFixture::Prepare(std::uint8_t chunkKilobytes) {
  // A failed ASSERT leaves only Prepare, not the test that called it.
  ASSERT_TRUE(downloader.Initialise(
      [this](const LocalPath& targetPath, std::int64_t totalLength, std::int32_t speed,
             std::int32_t percentage) {
        progressCalls.push_back({targetPath.utf8, totalLength, speed, percentage});
        if (insideProgress) {
          insideProgress();
        }
      },
      [this](const Text& url, std::int32_t status, const Text& statusMessage,
             std::int32_t percentage) {
        const Outcome& outcome = downloader.outcome();
        // The message is the outcome's, and the code's own text but for a server's reason; a
        // local file's cause in our words goes on with the file.
        EXPECT_EQ(statusMessage, outcome.text);
        if (outcome.code != OutcomeCode::kHttpError) {
          const Text& own = OutcomeText(outcome.code);
          // Only the start is compared, because a cause may follow the code's own text.
          EXPECT_EQ(statusMessage.substr(0, own.size()), own);
        }
        finishedCalls.push_back({url, status, statusMessage, percentage, outcome.code});
        if (insideFinished) {
          insideFinished();
        }
      }));
  ASSERT_TRUE(downloader.SetTargetFile(LocalPath{target}));
  downloader.SetSource(kUrl, Text());
  downloader.SetChunkSize(chunkKilobytes);
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

#ifdef _WIN32
void MakeSymbolicLink(const std::string& target, const std::string& link) {
  // libstdc++ makes no links on Windows; Wine's CreateSymbolicLink reports success and makes
  // nothing.
  if (!::CreateSymbolicLinkA(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
      !IsSymbolicLink(link)) {
    // The skip returns from this function only; the calling test runs on unless it checks for it.
    GTEST_SKIP() << "no symbolic link can be made here";
  }
}

bool IsSymbolicLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Windows locks a file by the sharing its openers allow: one that lets nobody else write holds
// it.
bool FileIsFree(const std::string& path) {
  // Opening fails while another handle is open for writing or does not share writing. A missing
  // file fails too, so it counts as not free.
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::CloseHandle(handle);
  return true;
}

// Sharing only reading keeps other writers out for as long as the handle is open.
HeldFile::HeldFile(const std::string& path)
    : handle_(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}

HeldFile::~HeldFile() {
  if (held()) ::CloseHandle(handle_);
}

bool HeldFile::held() const {
  return handle_ != INVALID_HANDLE_VALUE;
}
#else
void MakeSymbolicLink(const std::string& target, const std::string& link) {
  // Throws filesystem_error when the link cannot be made.
  std::filesystem::create_symlink(target, link);
}

bool IsSymbolicLink(const std::string& path) {
  return std::filesystem::is_symlink(path);
}

bool FileIsFree(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  // LOCK_NB makes a held lock fail at once instead of blocking the test. A lock taken here goes
  // again with the close below.
  const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  ::close(descriptor);
  return free;
}

HeldFile::HeldFile(const std::string& path)
    : descriptor_(::open(path.c_str(), O_WRONLY | O_CLOEXEC)) {
  // flock belongs to the open file, not the process, so this lock also conflicts with one taken
  // through another open in the same test. If it cannot be had, held() is false.
  if (descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

HeldFile::~HeldFile() {
  if (held()) ::close(descriptor_);
}

bool HeldFile::held() const {
  return descriptor_ >= 0;
}
#endif

Text Cp936(const char* utf8) {
  return Cp936FromUtf8(utf8);
}

}  // namespace quorvane::test
