// The local file's causes in our own words, the room on its file system before the first
// request, and the mark of where a finished file came from, against real files.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/download_file.h"
#include "download/target_file.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/fake_request.h"
#include "support/whole_file.h"
#include "text/code_page.h"

namespace quorvane::test {
namespace {

constexpr const char* kUrl = "http://127.0.0.1/file.bin";

class LocalFileTest : public ::testing::Test {
 protected:
  LocalFileTest() : folder(MakeTempFolder("local-file-test")) {}
  ~LocalFileTest() override {
    for (const auto& undo : undos) undo();
    std::filesystem::remove_all(folder);
  }

  [[nodiscard]] std::string PathOf(const std::string& name) const { return folder + "/" + name; }

  // A download of a remote file of `total` bytes into `path` over one connection of 64 KB
  // ranges, every request answered.
  DownloadResult Download(const std::string& path, std::int64_t total,
                          std::int64_t expectedSize = -1) {
    DownloadJob job;
    job.url = kUrl;
    job.pageUrl = "https://pan.example/s/1abc";
    job.target = LocalPath{path};
    job.makeRequest = [this, made = false]() mutable -> std::shared_ptr<HttpRequest> {
      return std::exchange(made, true) ? nullptr : request;
    };
    job.clock = clock;
    job.rangeBytes = 65536;
    job.expectedSize = expectedSize;
    request->answer = [total](const SentRequest& sent) { return ReplyToRange(sent, total); };
    DownloadObserver observer;
    return DownloadFile(job, observer);
  }

  std::string folder;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<FakeRequest> request = std::make_shared<FakeRequest>(*clock);
  // Whatever a case changed that would keep the folder from being removed.
  std::vector<std::function<void()>> undos;
};

// ---- Causes in our own words ----

enum class Refusal {
  kHeldByAnotherDownload,
  kFolderIsAFile,
  kFolderBelowAFile,
  kNoPermission,
  // No cause of our own: the system's words say these.
  kMissingFolder,
  kFolderUnderTheName,
};

struct CauseCase {
  const char* name;
  Refusal refusal;
  OutcomeCode code;
};

class LocalCauseTest : public LocalFileTest, public ::testing::WithParamInterface<CauseCase> {
 protected:
  // The path whose opening the case refuses; skips where this system cannot show the case.
  std::string Prepare(Refusal refusal) {
    switch (refusal) {
      case Refusal::kHeldByAnotherDownload: {
        const std::string path = PathOf("held.bin");
        WriteWholeFile(path, "abc");
        EXPECT_EQ(other.Open(LocalPath{path}, TargetLinks::kRefuse),
                  AppendFile::OpenResult::kOpened);
        return path;
      }
      case Refusal::kFolderIsAFile:
        WriteWholeFile(PathOf("folder"), "a file");
        return PathOf("folder/file.bin");
      case Refusal::kFolderBelowAFile:
        WriteWholeFile(PathOf("folder"), "a file");
        return PathOf("folder/below/file.bin");
      case Refusal::kNoPermission:
        return Unwritable();
      case Refusal::kMissingFolder:
        return PathOf("missing/file.bin");
      case Refusal::kFolderUnderTheName:
        std::filesystem::create_directory(PathOf("file.bin"));
        return PathOf("file.bin");
    }
    return {};
  }

#ifdef _WIN32
  // A read-only file: Windows refuses to append to it, whoever asks. Wine run by root opens it
  // all the same, and cannot show the case.
  std::string Unwritable() {
    const std::string path = PathOf("read-only.bin");
    WriteWholeFile(path, "abc");
    EXPECT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    undos.push_back([path] { ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
    const HANDLE probe = ::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
      ::CloseHandle(probe);
      return {};
    }
    return path;
  }
#else
  // An immutable file refuses root too, who skips every permission check (the tests run as
  // root in CI); elsewhere a read-only folder says the same.
  std::string Unwritable() {
    const std::string path = PathOf("immutable.bin");
    WriteWholeFile(path, "abc");
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool immutable = descriptor >= 0 && ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    if (immutable) {
      flags |= FS_IMMUTABLE_FL;
      immutable = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (immutable) {
      undos.push_back([descriptor, flags]() mutable {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags);
        ::close(descriptor);
      });
      return path;
    }
    if (descriptor >= 0) ::close(descriptor);
    if (::geteuid() == 0) {
      return {};
    }
    const std::string readOnly = PathOf("read-only");
    std::filesystem::create_directory(readOnly);
    std::filesystem::permissions(
        readOnly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    undos.push_back(
        [readOnly] { std::filesystem::permissions(readOnly, std::filesystem::perms::owner_all); });
    return readOnly + "/file.bin";
  }
#endif

  AppendFile other;
};

TEST_P(LocalCauseTest, NamesTheCauseAndTheFile) {
  const CauseCase& c = GetParam();
  const std::string path = Prepare(c.refusal);
  if (path.empty()) {
    GTEST_SKIP() << "run by root (also under Wine), with no immutable flag on this file "
                    "system, nothing here is refused for want of permission";
  }

  AppendFile file;
  const Outcome outcome = OpenTargetFile(file, LocalPath{path}, TargetLinks::kRefuse);

  EXPECT_EQ(outcome.code, c.code);
  if (c.code == OutcomeCode::kCannotOpen) {
    EXPECT_EQ(outcome.text, OutcomeText(c.code));
    EXPECT_FALSE(outcome.systemReason.empty());
  } else {
    EXPECT_EQ(outcome.text, Concat(OutcomeText(c.code), Cp936FromUtf8(path)));
    EXPECT_EQ(outcome.systemReason, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, LocalCauseTest,
    ::testing::Values(
        CauseCase{"HeldByAnotherDownload", Refusal::kHeldByAnotherDownload,
                  OutcomeCode::kFileInUse},
        CauseCase{"FolderIsAFile", Refusal::kFolderIsAFile, OutcomeCode::kFolderIsFile},
        CauseCase{"FolderBelowAFile", Refusal::kFolderBelowAFile, OutcomeCode::kFolderIsFile},
        CauseCase{"NoPermission", Refusal::kNoPermission, OutcomeCode::kAccessDenied},
        CauseCase{"MissingFolder", Refusal::kMissingFolder, OutcomeCode::kCannotOpen},
        CauseCase{"FolderUnderTheName", Refusal::kFolderUnderTheName, OutcomeCode::kCannotOpen}),
    [](const ::testing::TestParamInfo<CauseCase>& param) { return param.param.name; });

// ---- Room on the file system ----

// On any system: no disk has an exabyte free.
TEST_F(LocalFileTest, RefusesMoreThanTheDiskHoldsBeforeAnyRequest) {
  const std::string path = PathOf("file.bin");
  constexpr std::int64_t kExabyte = std::int64_t{1} << 60;

  const DownloadResult result = Download(path, 3000, kExabyte);

  EXPECT_EQ(result.outcome.code, OutcomeCode::kNoSpace);
  EXPECT_EQ(result.outcome.neededBytes, kExabyte);
  EXPECT_GT(result.outcome.freeBytes, 0);
  EXPECT_EQ(
      result.outcome.text,
      Concat(OutcomeText(OutcomeCode::kNoSpace), Cp936FromUtf8(path), Cp936FromUtf8("\r\n需要 "),
             NumberToText(kExabyte), Cp936FromUtf8(" 字节，可用 "),
             NumberToText(result.outcome.freeBytes), Cp936FromUtf8(" 字节")));
  EXPECT_TRUE(request->sent.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

#ifndef _WIN32
// A file system of 1 MiB of our own, mounted for the test (CI runs as root).
class SmallFileSystemTest : public LocalFileTest {
 protected:
  void SetUp() override {
    small = PathOf("small");
    std::filesystem::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
      GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                   << "): the test needs to run as root";
    }
    const std::string mounted = small;
    undos.push_back([mounted] { ::umount2(mounted.c_str(), MNT_DETACH); });
  }

  std::string small;
};

TEST_F(SmallFileSystemTest, RefusesALargerFileBeforeAnyRequest) {
  const std::string path = small + "/file.bin";

  const DownloadResult result = Download(path, 2 * 1024 * 1024, 2 * 1024 * 1024);

  EXPECT_EQ(result.outcome.code, OutcomeCode::kNoSpace);
  EXPECT_EQ(result.outcome.neededBytes, 2 * 1024 * 1024);
  EXPECT_LE(result.outcome.freeBytes, 1024 * 1024);
  EXPECT_TRUE(request->sent.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SmallFileSystemTest, TakesAFileThatFitsAndCountsWhatTheFileHolds) {
  const std::string path = small + "/file.bin";
  // The whole file is more than is free once its first part is there; the rest is not.
  const std::int64_t total = 900 * 1024;
  WriteWholeFile(path, RemoteBytes(0, 600 * 1024));

  const DownloadResult result = Download(path, total, total);

  EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(ReadWholeFileBytes(path), RemoteBytes(0, total));
}
#endif

// ---- Where a finished file came from ----

#ifdef _WIN32
// Wine keeps no alternate data streams: there the file stays unmarked, which is all a test can
// see.
std::optional<std::string> ZoneIdentifierOf(const std::string& path) {
  const std::string stream = path + ":Zone.Identifier";
  if (!std::filesystem::exists(stream)) {
    return std::nullopt;
  }
  return ReadWholeFile(stream);
}

TEST_F(LocalFileTest, MarksOnlyACompleteFileAsFromTheInternet) {
  const std::string path = PathOf("file.bin");

  ASSERT_EQ(Download(path, 3000).outcome.code, OutcomeCode::kComplete);

  // Where streams are not understood, the mark must not become a file of its own.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"file.bin"});
  const std::optional<std::string> zone = ZoneIdentifierOf(path);
  if (!zone) {
    GTEST_SKIP() << "this file system keeps no alternate data streams";
  }
  EXPECT_EQ(*zone,
            "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://pan.example/s/1abc\r\n"
            "HostUrl=http://127.0.0.1/file.bin\r\n");
}
#else
std::optional<std::string> AttributeOf(const std::string& path, const char* name) {
  char value[1024] = {};
  const ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
  if (length < 0) {
    return std::nullopt;
  }
  return std::string(value, static_cast<std::size_t>(length));
}

// tmpfs before Linux 6.6 takes no user attributes, so the folder is on the disk.
class OriginTest : public LocalFileTest {
 protected:
  void SetUp() override {
    onDisk = "/var/tmp/" + std::filesystem::path(folder).filename().string();
    std::filesystem::create_directory(onDisk);
    const std::string made = onDisk;
    undos.push_back([made] { std::filesystem::remove_all(made); });
    const std::string probe = onDisk + "/probe";
    WriteWholeFile(probe, "");
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0 && errno == ENOTSUP) {
      GTEST_SKIP() << "the file system of /var/tmp takes no user attributes";
    }
  }

  std::string onDisk;
};

TEST_F(OriginTest, MarksACompleteFileWithItsAddressAndTheShareLink) {
  const std::string path = onDisk + "/file.bin";

  ASSERT_EQ(Download(path, 3000).outcome.code, OutcomeCode::kComplete);

  EXPECT_EQ(AttributeOf(path, "user.xdg.origin.url"), std::optional<std::string>(kUrl));
  EXPECT_EQ(AttributeOf(path, "user.xdg.referrer.url"),
            std::optional<std::string>("https://pan.example/s/1abc"));
}

TEST_F(OriginTest, LeavesAnUnfinishedFileUnmarked) {
  const std::string path = onDisk + "/file.bin";
  FakeReply notFound;
  notFound.status = 404;
  notFound.statusText = "Not Found";
  request->replies = {RangeReply(0, 65535, 200000), notFound};

  ASSERT_EQ(Download(path, 200000).outcome.code, OutcomeCode::kHttpError);

  EXPECT_EQ(ReadWholeFileBytes(path), RemoteBytes(0, 65536));
  EXPECT_EQ(AttributeOf(path, "user.xdg.origin.url"), std::nullopt);
}
#endif

}  // namespace
}  // namespace quorvane::test
