#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/outcome.h"
#include "download/range_downloader.h"
#include "support/fake_clock.h"
#include "support/fake_request.h"
#include "support/whole_file.h"
#include "text/text.h"

namespace quorvane::test {

struct ProgressCall {
  std::string targetPath;  // UTF-8
  std::int64_t totalLength = 0;
  std::int32_t speed = 0;
  std::int32_t percentage = 0;
};

struct FinishedCall {
  Text url;
  std::int32_t status = 0;
  Text statusMessage;
  std::int32_t percentage = 0;
  OutcomeCode code = OutcomeCode::kNone;  // the downloader's outcome during the call
};

// A downloader over a fake request object and a fake clock, whose routines record their calls,
// writing into a fresh temporary folder.
class DownloaderFixture : public ::testing::Test {
 protected:
  static constexpr const char* kUrl = "http://127.0.0.1/file.bin";

  DownloaderFixture();
  ~DownloaderFixture() override;

  // Initialise, target file, source and chunk size, as the download command does.
  void Prepare(std::uint8_t chunkKilobytes);

  [[nodiscard]] std::string PathOf(const std::string& name) const { return folder + "/" + name; }

  std::string folder;
  std::string target;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRequest> request = std::make_shared<FakeRequest>(*clock);
  int requestsMade = 0;
  RangeDownloader downloader;
  std::vector<ProgressCall> progressCalls;
  std::vector<FinishedCall> finishedCalls;
  // Run inside the routines after the call has been recorded.
  std::function<void()> insideProgress;
  std::function<void()> insideFinished;
};

[[nodiscard]] bool FileExists(const std::string& path);
// True when nobody holds the file's lock, so that it could be opened for a transfer now.
[[nodiscard]] bool FileIsFree(const std::string& path);

// `link` made a symbolic link to `target`. Under Wine, where none can be made, the test that
// asks skips itself.
void MakeSymbolicLink(const std::string& target, const std::string& link);
[[nodiscard]] bool IsSymbolicLink(const std::string& path);

// The file held for writing as another program's transfer would hold it, for as long as this
// object lives.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();

  [[nodiscard]] bool held() const;

 private:
#ifdef _WIN32
  void* handle_;  // HANDLE
#else
  int descriptor_;
#endif
};
// Code page 936 from UTF-8, for comparing with the system's texts.
[[nodiscard]] Text Cp936(const char* utf8);

}  // namespace quorvane::test
