/*
 * Gives tests a downloader that writes into its own temporary folder and gets its request and
 * clock from the fixture. Prepare registers callbacks that record every progress and finish call,
 * then sets the target, source and chunk size. The free functions check from outside whether a
 * file exists or is locked.
 */
#include "downloader_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"
#include "text/code_page.h"

namespace quorvane::test {

DownloaderFixture::DownloaderFixture()
    : folder(MakeTempFolder("download-test")),
      target(folder + "/file.bin"),
      downloader(
          [this]() -> std::shared_ptr<HttpRequest> {
            // Counts calls, not objects: each call hands out the same request.
            ++requestsMade;
            return request;
          },
          clock) {}

DownloaderFixture::~DownloaderFixture() {
  std::filesystem::remove_all(folder);
}

// A failed ASSERT leaves only this method; the calling test runs on unless it checks for fatal
// failures.
void DownloaderFixture::Prepare(std::uint8_t chunkKilobytes) {
  ASSERT_TRUE(downloader.Initialise(
      [this](const Text& targetPath, std::int64_t totalLength, std::int32_t speed,
             std::int32_t percentage) {
        // Recorded before the hook runs, so insideProgress already finds its own call in the list.
        progressCalls.push_back({targetPath, totalLength, speed, percentage});
        if (insideProgress) {
          insideProgress();
        }
      },
      [this](const Text& url, std::int32_t status, const Text& statusMessage,
             std::int32_t percentage) {
        const Outcome& outcome = downloader.outcome();
        // The message is the outcome's, and the code's own text but for a server's reason.
        EXPECT_EQ(statusMessage, outcome.text);
        if (outcome.code != OutcomeCode::kHttpError) {
          EXPECT_EQ(statusMessage, OutcomeText(outcome.code));
        }
        finishedCalls.push_back({url, status, statusMessage, percentage, outcome.code});
        if (insideFinished) {
          insideFinished();
        }
      }));
  ASSERT_TRUE(downloader.SetTargetFile(target));
  downloader.SetSource(kUrl, Text());
  downloader.SetChunkSize(chunkKilobytes);
}

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

// False also when the file is missing or cannot be opened for reading.
bool FileIsFree(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  // flock conflicts between separate opens even within one process, so a lock held by this test's
  // own downloader shows; LOCK_NB makes it fail instead of wait.
  const bool free = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  ::close(descriptor);
  return free;
}

Text Cp936(const char* utf8) {
  return Cp936FromUtf8(utf8);
}

}  // namespace quorvane::test
