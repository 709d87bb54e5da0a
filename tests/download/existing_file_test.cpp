#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/download_file.h"
#include "download/prefix_proof.h"
#include "support/downloader_fixture.h"

namespace quorvane::test {
namespace {

constexpr std::int64_t kTotal = 200000;
constexpr std::int64_t kRange = 50000;

Bytes Foreign(std::int64_t length) {
  Bytes bytes = RemoteBytes(0, length);
  bytes.back() ^= 0xFF;
  return bytes;
}

// DownloadFile over one fake connection that answers every Range as a server of the remote file
// of kTotal bytes does, unless its script says otherwise.
class ExistingFileTest : public DownloaderFixture {
 protected:
  ExistingFileTest() {
    request->answer = [](const SentRequest& sent) { return ReplyToRange(sent, kTotal); };
    target = PathOf("share.bin");
  }

  DownloadResult Download(ForeignFile foreignFile) {
    DownloadJob job;
    job.url = kUrl;
    job.target = LocalPath{target};
    job.foreignFile = foreignFile;
    job.makeRequest = [this, made = false]() mutable -> std::shared_ptr<HttpRequest> {
      return std::exchange(made, true) ? nullptr : request;
    };
    job.clock = clock;
    job.rangeBytes = kRange;
    job.retry = DefaultRetries();
    job.renewAddress = renewAddress;
    return DownloadFile(job, observer);
  }

  std::function<AddressRenewal()> renewAddress;

  [[nodiscard]] std::string NumberedPath(int number) const {
    return PathOf("share (" + std::to_string(number) + ").bin");
  }

  struct Observer : DownloadObserver {
    void SavingAs(const LocalPath& path) override { savedAs.push_back(path.utf8); }
    std::vector<std::string> savedAs;
  } observer;
};

// What is already at the name decides where the share goes: a proven start is continued, any
// other file stays byte for byte as it was and the share goes to the next free name.
TEST_F(ExistingFileTest, OnlyAProvenStartIsContinued) {
  const struct {
    const char* name;
    Bytes existing;
    bool continued;
  } cases[] = {
      {"prefix", RemoteBytes(0, 70000), true},
      {"prefix shorter than the proof", RemoteBytes(0, 10), true},
      {"whole", RemoteBytes(0, kTotal), true},
      {"foreign, last byte differs", Foreign(70000), false},
      {"longer than the remote file", RemoteBytes(0, kTotal + 1), false},
      {"remote file changed since", RemoteBytes(1, 70000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteWholeFile(target, c.existing);
    std::filesystem::remove(NumberedPath(1));
    observer.savedAs.clear();
    request->sent.clear();
    const DownloadResult result = Download(ForeignFile::kNextFreeName);
    EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
    if (c.continued) {
      EXPECT_EQ(result.target.utf8, target);
      EXPECT_TRUE(observer.savedAs.empty());
    } else {
      EXPECT_EQ(ReadWholeFileBytes(target), c.existing);
      EXPECT_EQ(result.target.utf8, NumberedPath(1));
      EXPECT_EQ(observer.savedAs, std::vector<std::string>{NumberedPath(1)});
    }
    EXPECT_EQ(ReadWholeFileBytes(result.target.utf8), RemoteBytes(0, kTotal));
  }
}

// The proof is one short range on the connection that then carries the transfer on from the
// file's end.
TEST_F(ExistingFileTest, TheProofAsksForTheLastBytesOnly) {
  WriteWholeFile(target, RemoteBytes(0, 70000));
  EXPECT_EQ(Download(ForeignFile::kNextFreeName).outcome.code, OutcomeCode::kComplete);
  ASSERT_GE(request->sent.size(), 2u);
  EXPECT_EQ(request->sent[0].Header("Range"), "bytes=4464-69999");
  EXPECT_EQ(request->sent[1].Header("Range"), "bytes=70000-119999");
}

// A name the user gave is not changed behind their back.
TEST_F(ExistingFileTest, AForeignFileNamedByTheUserIsRefused) {
  WriteWholeFile(target, Foreign(70000));
  const DownloadResult result = Download(ForeignFile::kRefuse);
  EXPECT_EQ(result.outcome.code, OutcomeCode::kNotAPrefix);
  EXPECT_EQ(ReadWholeFileBytes(target), Foreign(70000));
  EXPECT_FALSE(FileExists(NumberedPath(1)));
  EXPECT_TRUE(observer.savedAs.empty());
}

// Free names are tried in turn; one that holds a proven start is continued.
TEST_F(ExistingFileTest, TheNextFreeNameMayBeAStartToContinue) {
  WriteWholeFile(target, Foreign(70000));
  WriteWholeFile(NumberedPath(1), Foreign(3));
  WriteWholeFile(NumberedPath(2), RemoteBytes(0, 90000));
  const DownloadResult result = Download(ForeignFile::kNextFreeName);
  EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(observer.savedAs, (std::vector<std::string>{NumberedPath(1), NumberedPath(2)}));
  EXPECT_EQ(ReadWholeFileBytes(NumberedPath(2)), RemoteBytes(0, kTotal));
  EXPECT_EQ(ReadWholeFileBytes(NumberedPath(1)), Foreign(3));
  EXPECT_EQ(ReadWholeFileBytes(target), Foreign(70000));
}

// The proof's request fails as any range's may: a transient failure is retried, and a server
// that ignores ranges leaves the file as it was.
TEST_F(ExistingFileTest, TheProofRetriesWhatMayPassAndTouchesNothingOtherwise) {
  WriteWholeFile(target, RemoteBytes(0, 70000));
  FakeReply busy;
  busy.status = 503;
  busy.statusText = "Service Unavailable";
  request->replies = {busy};
  const DownloadResult retried = Download(ForeignFile::kNextFreeName);
  EXPECT_EQ(retried.outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(retried.retries, 1);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kTotal));

  WriteWholeFile(target, RemoteBytes(0, 70000));
  request->answer = [](const SentRequest&) {
    FakeReply whole;
    whole.status = 200;
    whole.body = RemoteBytes(0, kTotal);
    return whole;
  };
  EXPECT_EQ(Download(ForeignFile::kNextFreeName).outcome.code, OutcomeCode::kNoRanges);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 70000));
  EXPECT_FALSE(FileExists(NumberedPath(1)));
}

// A new file loses nothing to a reply that cannot be continued: it comes whole from a server
// that sends no ranges, complete only at the length the reply states, and what a cut reply
// brought stays.
TEST_F(ExistingFileTest, ANewFileComesWholeFromAServerWithoutRanges) {
  const struct {
    const char* name;
    const char* contentLength;
    std::optional<std::size_t> cutAfter;
    OutcomeCode code;
    std::int64_t kept;
  } cases[] = {
      {"whole", "200000", std::nullopt, OutcomeCode::kComplete, kTotal},
      {"no length stated", "", std::nullopt, OutcomeCode::kLengthUnknown, kTotal},
      {"shorter than stated", "200001", std::nullopt, OutcomeCode::kBodyLengthMismatch, kTotal},
      {"cut", "200000", 70000, OutcomeCode::kReplyBroken, 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(target);
    request->answer = [&c](const SentRequest& sent) {
      FakeReply whole;
      whole.status = 200;
      whole.contentLength = c.contentLength;
      whole.body = RemoteBytes(0, kTotal);
      // The range request's reply is only looked at for its status.
      if (sent.Header("Range").empty()) whole.cutAfter = c.cutAfter;
      return whole;
    };
    EXPECT_EQ(Download(ForeignFile::kNextFreeName).outcome.code, c.code);
    EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, c.kept));
    EXPECT_EQ(request->sent.back().Header("Range"), "");
  }
}

// A file continued with yesterday's address: the proof meets the expired address, the share
// gives a new one, and the proof and the rest of the file go to it.
TEST_F(ExistingFileTest, AnAddressThatExpiredBeforeTheProofIsRenewed) {
  constexpr const char* kNewUrl = "http://127.0.0.1/file.bin?sig=new";
  WriteWholeFile(target, RemoteBytes(0, 70000));
  request->answer = [](const SentRequest& sent) {
    if (sent.url == kNewUrl) return ReplyToRange(sent, kTotal);
    FakeReply forbidden;
    forbidden.status = 403;
    forbidden.statusText = "Forbidden";
    return forbidden;
  };
  int resolves = 0;
  renewAddress = [&resolves] {
    ++resolves;
    return AddressRenewal{{}, 200, kNewUrl};
  };

  const DownloadResult result = Download(ForeignFile::kRefuse);

  EXPECT_EQ(result.outcome.code, OutcomeCode::kComplete);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kTotal));
  EXPECT_EQ(resolves, 1);
  EXPECT_EQ(result.renewals, 1);
  EXPECT_EQ(result.url, kNewUrl);
  EXPECT_EQ(request->sent.size(), 5u);  // the proof twice, then three ranges
}

}  // namespace
}  // namespace quorvane::test
