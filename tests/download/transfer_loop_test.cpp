/*
 * Runs the downloader's transfer loop against scripted replies and a controlled clock, and checks
 * the requests sent, the progress and finished callbacks, and the bytes left on disk. The usual
 * order is to put a local file in place, call Prepare with the chunk size in KB, queue replies in
 * the order the loop will consume them, and call Start, which runs the whole transfer before it
 * returns. If the local file already holds bytes, the first request asks for proof of them, so
 * that reply is queued first. Hooks inside waits and callbacks let tests interfere midway.
 */
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <deque>
#include <filesystem>
#include <fstream>
#include <utility>

#include "download/prefix_proof.h"
#include "support/downloader_fixture.h"

namespace quorvane::test {
namespace {

using TransferTest = DownloaderFixture;

// Chunk 1 KB; a remote file between two and three chunks long.
constexpr std::int64_t kChunk = 1024;
// Two full chunks and a remainder: 2548 = 2 * 1024 + 500. Percentages are truncated: 102400 / 2548
// gives 40 after the first range and 204800 / 2548 gives 80 after the second, so 40 recurs
// wherever a transfer stops after one range.
constexpr std::int64_t kTotal = 2548;

TEST_F(TransferTest, DownloadsANewFileRangeByRange) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal, 10), RangeReply(1024, 2047, kTotal, 10),
                      RangeReply(2048, 2547, kTotal, 10)};
  // The hook runs within the finished routine, before Start returns; the checks at the end of the
  // test see the state after the counters are reset.
  insideFinished = [&] {
    // The file is already closed, and the counters still hold the transfer's figures.
    EXPECT_TRUE(FileIsFree(target));
    EXPECT_TRUE(downloader.busy());
    EXPECT_EQ(downloader.bytesDone(), kTotal);
    EXPECT_EQ(downloader.totalLength(), kTotal);
  };

  EXPECT_TRUE(downloader.Start());

  ASSERT_EQ(request->sent.size(), 3u);
  const SentRequest& first = request->sent[0];
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.url, kUrl);
  EXPECT_TRUE(first.asynchronous);
  // Whole vectors are compared, so the order of the headers and the absence of further ones are
  // part of the expectation, as is a Referer that is sent although empty.
  const std::vector<std::pair<Text, Text>> headers = {
      {"Referer", ""},
      {"Accept", "*/*"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
      {"Range", "bytes=0-1023"},
      {"Content-Type", "application/octet-stream"},
      {"Pragma", "no-cache"},
      {"Cache-Control", "no-cache"}};
  EXPECT_EQ(first.headers, headers);
  EXPECT_EQ(request->sent[1].Header("Range"), "bytes=1024-2047");
  // The request is not clipped to the total known by now: it asks for a full chunk, up to 2048 +
  // 1023 = 3071, and the reply ends at 2547, the last byte.
  EXPECT_EQ(request->sent[2].Header("Range"), "bytes=2048-3071");

  // 1024 bytes in 10 ms: 1024 / 1.024 / 10 = 100 KB/s.
  ASSERT_EQ(progressCalls.size(), 3u);
  const int percentages[] = {40, 80, 100};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(progressCalls[i].targetPath, target);
    EXPECT_EQ(progressCalls[i].totalLength, kTotal);
    // The third reply carries only 500 bytes, which alone would give 48, yet its report is
    // expected to show 100 as well.
    EXPECT_EQ(progressCalls[i].speed, 100);
    EXPECT_EQ(progressCalls[i].percentage, percentages[i]);
  }
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].url, kUrl);
  EXPECT_EQ(finishedCalls[0].status, 206);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("下载完毕"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kComplete);
  EXPECT_EQ(finishedCalls[0].percentage, 100);

  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kTotal));
  // The end of a transfer clears the busy flag and the counters but keeps the message and the
  // outcome, so a caller can still ask how it went.
  EXPECT_FALSE(downloader.busy());
  EXPECT_EQ(downloader.bytesDone(), 0);
  EXPECT_EQ(downloader.totalLength(), 0);
  EXPECT_EQ(downloader.statusMessage(), Cp936("下载完毕"));
  EXPECT_EQ(downloader.outcome().code, OutcomeCode::kComplete);
}

TEST_F(TransferTest, ContinuesFromTheLocalFileWithoutWaitingForAReplyAlreadyThere) {
  WriteWholeFile(target, RemoteBytes(0, 1500));
  Prepare(1);
  request->replies = {ProofReply(1500, 2000), RangeReply(1500, 1999, 2000)};

  EXPECT_TRUE(downloader.Start());

  ASSERT_EQ(request->sent.size(), 2u);
  // Ranges start at the local length and are not aligned to multiples of the chunk: 1500 + 1023 =
  // 2523.
  EXPECT_EQ(request->sent[1].Header("Range"), "bytes=1500-2523");
  EXPECT_EQ(request->waitCount, 0);
  // The proof brings no progress report of its own. The percentage includes the bytes that were
  // already there: (1500 + 500) / 2000 is 100.
  ASSERT_EQ(progressCalls.size(), 1u);
  EXPECT_EQ(progressCalls[0].totalLength, 2000);
  EXPECT_EQ(progressCalls[0].percentage, 100);
  // Within the same millisecond as the send.
  EXPECT_EQ(progressCalls[0].speed, 0);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 2000));
}

TEST_F(TransferTest, CountsPastFourGibibytes) {
  // The LL suffix makes the product 64-bit; as int it would overflow. The 1100 bytes still to come
  // make one full chunk and a second range of 76 bytes.
  constexpr std::int64_t kLocal = 5LL * 1024 * 1024 * 1024 - 100;
  constexpr std::int64_t kRemote = kLocal + 1100;
  // Sparse: nothing big is written.
  WriteWholeFile(target, std::string_view());
  std::filesystem::resize_file(target, kLocal);
  Prepare(1);
  // The sparse file's last bytes are zeros; so are the remote file's there.
  FakeReply proof = RangeReply(kLocal - kPrefixProofBytes, kLocal - 1, kRemote);
  proof.body.assign(kPrefixProofBytes, 0);
  request->replies = {proof, RangeReply(kLocal, kLocal + 1023, kRemote),
                      RangeReply(kLocal + 1024, kRemote - 1, kRemote)};

  EXPECT_TRUE(downloader.Start());

  ASSERT_EQ(request->sent.size(), 3u);
  // The proof covers only the end of the local file, here 65536 bytes: 5368709020 - 65536 =
  // 5368643484, up to the last local byte.
  EXPECT_EQ(request->sent[0].Header("Range"), "bytes=5368643484-5368709019");
  EXPECT_EQ(request->sent[1].Header("Range"), "bytes=5368709020-5368710043");
  EXPECT_EQ(request->sent[2].Header("Range"), "bytes=5368710044-5368711067");
  ASSERT_EQ(progressCalls.size(), 2u);
  EXPECT_EQ(progressCalls[0].totalLength, kRemote);
  // Only 76 bytes are missing at this point, so rounding would already give 100; truncation keeps
  // 100 for a whole file.
  EXPECT_EQ(progressCalls[0].percentage, 99);
  EXPECT_EQ(progressCalls[1].percentage, 100);
  EXPECT_EQ(std::filesystem::file_size(target), static_cast<std::uintmax_t>(kRemote));
  std::ifstream in(target, std::ios::binary);
  // Only the appended tail is read back, not all 5 GiB. An offset cut to 32 bits would put these
  // bytes in the wrong place.
  in.seekg(kLocal);
  Bytes tail(1100);
  in.read(reinterpret_cast<char*>(tail.data()), 1100);
  EXPECT_EQ(tail, RemoteBytes(kLocal, 1100));
}

struct StatusCase {
  int status;
  const char* statusText;  // UTF-8, sent in code page 936
  const char* outcome;     // UTF-8
  OutcomeCode code;
};

class StatusTest : public DownloaderFixture, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, EndsWithoutWritingAnythingButA206) {
  Prepare(1);
  // The range, total and body are those of a good first reply, so the status alone makes it
  // unacceptable.
  FakeReply reply = RangeReply(0, 1023, kTotal);
  reply.status = GetParam().status;
  reply.statusText = Cp936(GetParam().statusText);
  request->replies = {reply};

  EXPECT_FALSE(downloader.Start());

  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].status, GetParam().status);
  // The server's reason phrase becomes the message as it stands, so success has to be judged by
  // the code and not by the text.
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936(GetParam().outcome));
  EXPECT_EQ(finishedCalls[0].code, GetParam().code);
  EXPECT_EQ(finishedCalls[0].percentage, 0);
  EXPECT_TRUE(progressCalls.empty());
  // The transfer created the file and got nothing for it.
  EXPECT_FALSE(FileExists(target));
  EXPECT_FALSE(downloader.busy());
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusTest,
    ::testing::Values(StatusCase{404, "Not Found", "Not Found", OutcomeCode::kHttpError},
                      StatusCase{503, "Service Unavailable", "Service Unavailable",
                                 OutcomeCode::kHttpError},
                      StatusCase{302, "Found", "Found", OutcomeCode::kHttpError},
                      // A reason phrase that reads like success is still a failure.
                      StatusCase{503, "下载完毕", "下载完毕", OutcomeCode::kHttpError}));

struct BadRangeCase {
  const char* contentRange;
  const char* contentEncoding;
  // Given apart from contentRange so that a row can make the two disagree.
  std::int64_t bodyLength;
  const char* outcome;  // UTF-8
  OutcomeCode code;
  // Rows about ordinary range replies leave this out; only the 416 rows set it.
  int status = 206;
};

class BadRangeTest : public DownloaderFixture,
                     public ::testing::WithParamInterface<BadRangeCase> {};

// The second reply is the faulty one: the file keeps the first range and gains nothing more.
TEST_P(BadRangeTest, WritesNothingOfAReplyThatDoesNotContinueTheFile) {
  Prepare(1);
  FakeReply bad;
  bad.status = GetParam().status;
  bad.contentRange = GetParam().contentRange;
  bad.contentEncoding = GetParam().contentEncoding;
  bad.body = RemoteBytes(kChunk, GetParam().bodyLength);
  // A good reply waits behind the faulty one. If the loop retried or carried on, it would use that
  // reply, and three requests would have been sent instead of two.
  request->replies = {RangeReply(0, 1023, kTotal), bad, RangeReply(1024, 2047, kTotal)};

  EXPECT_FALSE(downloader.Start());

  EXPECT_EQ(request->sent.size(), 2u);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936(GetParam().outcome));
  EXPECT_EQ(finishedCalls[0].code, GetParam().code);
  EXPECT_EQ(finishedCalls[0].percentage, 40);
  EXPECT_EQ(progressCalls.size(), 1u);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kChunk));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BadRangeTest,
    ::testing::Values(
        BadRangeCase{"", "", 1024, "文件长度未知！", OutcomeCode::kLengthUnknown},
        BadRangeCase{"bytes 1024-2047/*", "", 1024, "文件长度未知！", OutcomeCode::kLengthUnknown},
        BadRangeCase{"garbage", "", 1024, "服务器返回的数据范围无效！", OutcomeCode::kInvalidRange},
        BadRangeCase{"bytes 2047-1024/2548", "", 1024, "服务器返回的数据范围无效！",
                     OutcomeCode::kInvalidRange},
        BadRangeCase{"bytes 1024-2047/2047", "", 1024, "服务器返回的数据范围无效！",
                     OutcomeCode::kInvalidRange},
        BadRangeCase{"bytes */2548", "", 1024, "服务器返回的数据范围无效！",
                     OutcomeCode::kInvalidRange},
        BadRangeCase{"bytes 1024-99999999999999999999/99999999999999999999", "", 1024,
                     "服务器返回的数据范围无效！", OutcomeCode::kInvalidRange},
        BadRangeCase{"bytes 0-1023/2548", "", 1024, "服务器返回的数据范围与请求不符！",
                     OutcomeCode::kRangeMismatch},
        BadRangeCase{"bytes 1025-2048/2548", "", 1024, "服务器返回的数据范围与请求不符！",
                     OutcomeCode::kRangeMismatch},
        BadRangeCase{"bytes 1024-2047/2548", "", 1000, "服务器返回的数据长度与范围不符！",
                     OutcomeCode::kBodyLengthMismatch},
        BadRangeCase{"bytes 1024-2047/2548", "", 1100, "服务器返回的数据长度与范围不符！",
                     OutcomeCode::kBodyLengthMismatch},
        BadRangeCase{"bytes 1024-2047/2548", "gzip", 1024, "服务器返回了压缩数据，无法续传！",
                     OutcomeCode::kEncoded},
        // The total learned from the first reply is the file's: one that grows or shrinks
        // later belongs to another file.
        BadRangeCase{"bytes 1024-2047/3000", "", 1024, "服务器上的文件长度发生了变化！",
                     OutcomeCode::kTotalChanged},
        BadRangeCase{"bytes 1024-1999/2000", "", 976, "服务器上的文件长度发生了变化！",
                     OutcomeCode::kTotalChanged},
        BadRangeCase{"bytes */1024", "", 0, "服务器上的文件长度发生了变化！",
                     OutcomeCode::kTotalChanged, 416},
        // A 416 part-way through, whatever it says, leaves the file incomplete.
        BadRangeCase{"bytes */2548", "", 0, "本地文件与服务器上的文件长度不符！",
                     OutcomeCode::kLocalLengthDiffers, 416},
        BadRangeCase{"", "", 0, "文件长度未知！", OutcomeCode::kLengthUnknown, 416}));

TEST_F(TransferTest, AcceptsAnIdentityEncoding) {
  Prepare(1);
  // An identity encoding leaves the bytes as they are, so offsets still match the file; compressed
  // bytes could not be appended. The total of 1000 is below one chunk, so a single reply completes
  // the file.
  FakeReply reply = RangeReply(0, 999, 1000);
  reply.contentEncoding = "identity";
  request->replies = {reply};

  EXPECT_TRUE(downloader.Start());
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 1000));
}

struct EndOfFileCase {
  const char* name;
  // Zero also means that no proof is asked for, which changes the replies the test has to queue.
  std::int64_t localLength;
  const char* contentRange;
  bool complete;
  const char* outcome;  // UTF-8
  OutcomeCode code;
  std::int64_t reportedTotal;       // in the progress report, when there is one
  std::int32_t reportedPercentage;  // in the progress report and the finished routine
};

class EndOfFileTest : public DownloaderFixture,
                      public ::testing::WithParamInterface<EndOfFileCase> {};

TEST_P(EndOfFileTest, AppendsNothingAndIsCompleteOnlyAtTheRemoteLength) {
  const EndOfFileCase& c = GetParam();
  const Bytes local = RemoteBytes(0, c.localLength);
  WriteWholeFile(target, local);
  Prepare(1);
  FakeReply reply;
  reply.status = 416;
  reply.statusText = "Range Not Satisfiable";
  reply.contentRange = c.contentRange;
  // An error page comes with the 416; it must not be appended, which the comparison with the
  // untouched local bytes shows.
  reply.body = TextToBytes("<html>416</html>");
  request->replies = {reply};
  // An empty file has nothing to prove, so the 416 then answers the first request. Otherwise the
  // proof has to go in front of it.
  if (c.localLength > 0) {
    // The file passes its proof; the 416 then says where the remote file ends.
    request->replies.push_front(ProofReply(c.localLength, c.localLength));
  }

  EXPECT_EQ(downloader.Start(), c.complete);

  EXPECT_EQ(ReadWholeFileBytes(target), local);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].status, 416);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936(c.outcome));
  EXPECT_EQ(finishedCalls[0].code, c.code);
  EXPECT_EQ(finishedCalls[0].percentage, c.reportedPercentage);
  // A file found complete still gets one progress report although no range was written; a failure
  // at this point gets none.
  if (c.complete) {
    ASSERT_EQ(progressCalls.size(), 1u);
    EXPECT_EQ(progressCalls[0].totalLength, c.reportedTotal);
    EXPECT_EQ(progressCalls[0].percentage, c.reportedPercentage);
  } else {
    EXPECT_TRUE(progressCalls.empty());
  }
}

// Only a total equal to the local length completes the file. The empty remote file is complete at
// 0 percent, since there is no total to divide by. The names become part of the test names, so
// they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Replies, EndOfFileTest,
    ::testing::Values(
        EndOfFileCase{"TotalEqualsLocal", 2548, "bytes */2548", true, "下载完毕",
                      OutcomeCode::kComplete, 2548, 100},
        // Without a total nothing shows that the file is whole, and a partial one may be any
        // prefix of the remote file.
        EndOfFileCase{"NoContentRangeOnAPartialFile", 1000, "", false, "文件长度未知！",
                      OutcomeCode::kLengthUnknown, 0, 0},
        EndOfFileCase{"NoContentRange", 2548, "", false, "文件长度未知！",
                      OutcomeCode::kLengthUnknown, 0, 0},
        EndOfFileCase{"RangeWithoutTotal", 2548, "bytes 0-9/*", false, "文件长度未知！",
                      OutcomeCode::kLengthUnknown, 0, 0},
        EndOfFileCase{"EmptyRemoteFile", 0, "bytes */0", true, "下载完毕", OutcomeCode::kComplete,
                      0, 0},
        EndOfFileCase{"LocalLonger", 2600, "bytes */2548", false,
                      "本地文件与服务器上的文件长度不符！", OutcomeCode::kLocalLengthDiffers, 0, 0},
        EndOfFileCase{"LocalShorter", 2548, "bytes */3000", false,
                      "本地文件与服务器上的文件长度不符！", OutcomeCode::kLocalLengthDiffers, 0, 0},
        EndOfFileCase{"Garbage", 2548, "bytes */x", false, "服务器返回的数据范围无效！",
                      OutcomeCode::kInvalidRange, 0, 0}),
    [](const ::testing::TestParamInfo<EndOfFileCase>& testInfo) { return testInfo.param.name; });

struct FailureCase {
  RequestFailure failure;
  const char* outcome;  // UTF-8
  OutcomeCode code;
};

class RequestFailureTest : public DownloaderFixture,
                           public ::testing::WithParamInterface<FailureCase> {};

// No server answered: the outcome says why, not that the server lacks ranges.
TEST_P(RequestFailureTest, NamesTheCauseAndLeavesNoFileItCreated) {
  Prepare(1);
  FakeReply noReply;
  // Status 0 means that no HTTP reply came at all; the failure field then carries the reason, and
  // the finished routine reports the 0 unchanged.
  noReply.status = 0;
  noReply.failure = GetParam().failure;
  request->replies = {noReply};

  EXPECT_FALSE(downloader.Start());

  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936(GetParam().outcome));
  EXPECT_EQ(finishedCalls[0].code, GetParam().code);
  EXPECT_EQ(finishedCalls[0].status, 0);
  // The test put no file there, so whatever Start created must be gone again.
  EXPECT_FALSE(FileExists(target));
}

// Each failure has its own message and code; a new RequestFailure value is not covered until it
// gets a row here.
INSTANTIATE_TEST_SUITE_P(
    Failures, RequestFailureTest,
    ::testing::Values(FailureCase{RequestFailure::kUnsupportedAddress,
                                  "下载地址不是 http 或 https 地址！",
                                  OutcomeCode::kUnsupportedAddress},
                      FailureCase{RequestFailure::kHostNotFound, "无法解析服务器地址！",
                                  OutcomeCode::kHostNotFound},
                      FailureCase{RequestFailure::kCannotConnect, "无法连接服务器！",
                                  OutcomeCode::kCannotConnect},
                      FailureCase{RequestFailure::kConnectTimedOut, "连接服务器超时！",
                                  OutcomeCode::kConnectTimedOut},
                      FailureCase{RequestFailure::kTlsFailed, "无法与服务器建立安全连接！",
                                  OutcomeCode::kTlsFailed},
                      FailureCase{RequestFailure::kReplyBroken, "服务器的回复中断或无效！",
                                  OutcomeCode::kReplyBroken},
                      FailureCase{RequestFailure::kInsecureRedirect,
                                  "服务器把下载从 https 转向了 http，拒绝不加密传输！",
                                  OutcomeCode::kInsecureRedirect}));

// Only a file the transfer itself created is removed again; one that was there stays as it was,
// empty or not, and so does a file the transfer wrote to.
TEST_F(TransferTest, KeepsEveryFileThatWasThereOrGotBytes) {
  FakeReply refused;
  refused.status = 0;
  refused.failure = RequestFailure::kCannotConnect;
  // The rows are an empty file that was already there, a file of 100 bytes whose proof request is
  // refused, and an empty file that gains one range before the refusal and so ends with 1024
  // bytes.
  const struct {
    Bytes before;
    std::deque<FakeReply> replies;
    Bytes after;
  } cases[] = {
      {{}, {refused}, {}},
      {RemoteBytes(0, 100), {refused}, RemoteBytes(0, 100)},
      {{}, {RangeReply(0, 1023, kTotal), refused}, RemoteBytes(0, kChunk)},
  };
  // One Prepare serves all three transfers, so a failed Start must leave the downloader ready for
  // the next one.
  Prepare(1);
  for (const auto& c : cases) {
    WriteWholeFile(target, c.before);
    request->replies = c.replies;

    EXPECT_FALSE(downloader.Start());

    EXPECT_EQ(downloader.statusMessage(), Cp936("无法连接服务器！"));
    EXPECT_EQ(downloader.outcome().code, OutcomeCode::kCannotConnect);
    // Existence is checked by itself because the first row expects empty contents.
    ASSERT_TRUE(FileExists(target));
    EXPECT_EQ(ReadWholeFileBytes(target), c.after);
  }
}

TEST_F(TransferTest, CompletesAnEmptyRemoteFileAndKeepsIt) {
  Prepare(1);
  // Unlike the refused transfers, this one keeps the file it created although no byte arrived: an
  // empty file is the complete result.
  FakeReply empty;
  empty.status = 416;
  empty.contentRange = "bytes */0";
  request->replies = {empty};

  EXPECT_TRUE(downloader.Start());

  EXPECT_TRUE(FileExists(target));
  EXPECT_TRUE(ReadWholeFileBytes(target).empty());
}

// A link planted under the name would send the bytes wherever it points.
TEST_F(TransferTest, NeverWritesThroughASymbolicLinkUnlessAllowed) {
  const std::string elsewhere = PathOf("elsewhere.bin");
  const struct {
    const char* name;
    bool pointsAtAFile;
  } cases[] = {{"to a file", true}, {"dangling", false}};
  Prepare(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(elsewhere);
    if (c.pointsAtAFile) {
      WriteWholeFile(elsewhere, RemoteBytes(0, 100));
    }
    // Removing a symbolic link deletes the link itself and leaves the file it points to alone.
    std::filesystem::remove(target);
    MakeSymbolicLink(elsewhere, target);
    // A skip raised inside a helper returns only from that helper, so the test has to leave here
    // by itself.
    if (IsSkipped()) return;
    // This reply stays unused, since the link is refused before any request goes out.
    request->replies = {RangeReply(100, 1123, kTotal)};

    EXPECT_FALSE(downloader.Start());

    EXPECT_TRUE(request->sent.empty());
    ASSERT_FALSE(finishedCalls.empty());
    // The finished calls pile up over both cases, so the last one belongs to this case.
    EXPECT_EQ(finishedCalls.back().statusMessage, Cp936("本地文件是符号链接，拒绝写入！"));
    EXPECT_EQ(finishedCalls.back().code, OutcomeCode::kSymbolicLink);
    EXPECT_FALSE(downloader.busy());
    EXPECT_TRUE(IsSymbolicLink(target));
    // For the dangling link this shows that opening the target did not create a file at the far
    // end.
    EXPECT_EQ(FileExists(elsewhere), c.pointsAtAFile);
    if (c.pointsAtAFile) {
      EXPECT_EQ(ReadWholeFileBytes(elsewhere), RemoteBytes(0, 100));
    }
  }

  // A file the user names may be a link; the bytes land where it points.
  WriteWholeFile(elsewhere, RemoteBytes(0, 100));
  // Links are refused unless the target is set with kFollow. The 2448 missing bytes then arrive as
  // 1024, 1024 and 400.
  ASSERT_TRUE(downloader.SetTargetFile(LocalPath{target}, TargetLinks::kFollow));
  request->replies = {ProofReply(100, kTotal), RangeReply(100, 1123, kTotal),
                      RangeReply(1124, 2147, kTotal), RangeReply(2148, 2547, kTotal)};

  EXPECT_TRUE(downloader.Start());

  EXPECT_TRUE(IsSymbolicLink(target));
  EXPECT_EQ(ReadWholeFileBytes(elsewhere), RemoteBytes(0, kTotal));
}

// A process's file size limit, which makes a write fail as a full disk does, is POSIX's.
#ifndef _WIN32
// Writes past this length fail, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // A write past the limit raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write return an error instead, so this comes before the limit is lowered.
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
    // limit again without privileges.
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // A copy's destructor would lift the limit while the original still counted on it.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // The limit goes back before the handler does, so the low limit is never in force together with
  // the default action.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

TEST_F(TransferTest, EndsOnAShortWriteKeepingEveryByteWritten) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal), RangeReply(1024, 2047, kTotal),
                      RangeReply(2048, 2547, kTotal)};
  bool started = false;
  {
    // The limit holds for the whole process, so the block ends before the expectations run. The
    // second range starts at 1024, and only 476 of its bytes fit below 1500.
    const FileSizeLimit limit(1500);
    started = downloader.Start();
  }

  EXPECT_FALSE(started);
  EXPECT_EQ(request->sent.size(), 2u);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("写入本地文件失败！"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kWriteFailed);
  // Only complete ranges count towards the percentage; the 1500 bytes on disk would give 58.
  EXPECT_EQ(finishedCalls[0].percentage, 40);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 1500));
}
#endif

TEST_F(TransferTest, TimesOutOnlyOnceMoreThanTheTimeOutHasPassed) {
  // 25 KB: a time-out of 256000 ms, a whole number of one-second waits.
  Prepare(25);
  ASSERT_EQ(downloader.timeoutMs(), 256000);
  FakeReply never;
  never.arrives = false;
  request->replies = {never};
  const std::int64_t sendTime = clock->now;

  EXPECT_FALSE(downloader.Start());

  // After 256 waits exactly 256000 ms have passed, which is not yet more than the time-out. The
  // 257th wait makes it 257000 and ends the transfer.
  EXPECT_EQ(clock->now - sendTime, 257000);
  EXPECT_EQ(request->waitCount, 257);
  EXPECT_EQ(request->abortCount, 1);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("数据下载超时，建议重试。"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kTimedOut);
  EXPECT_EQ(finishedCalls[0].status, 0);
  EXPECT_TRUE(ReadWholeFileBytes(target).empty());
}

TEST_F(TransferTest, EndsWhenAbortedDuringAWait) {
  Prepare(1);
  // The reply is delayed so that the loop has to wait; one that is already there causes no wait,
  // and the hook would not run.
  request->replies = {RangeReply(0, 1023, kTotal, 500)};
  request->duringWait = [&] { downloader.Abort(); };

  EXPECT_FALSE(downloader.Start());

  EXPECT_EQ(request->abortCount, 1);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("用户中止了下载"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kAborted);
  EXPECT_TRUE(ReadWholeFileBytes(target).empty());
  EXPECT_FALSE(downloader.busy());
  // The abort request is cleared with the transfer it ended, so it cannot stop the next one.
  EXPECT_FALSE(downloader.abortRequested());
}

TEST_F(TransferTest, EndsAfterTheRangeWhenAbortedFromTheProgressRoutine) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal), RangeReply(1024, 2047, kTotal)};
  // The progress routine runs after the range is written, so an abort from here keeps those 1024
  // bytes and prevents the next request.
  insideProgress = [&] { downloader.Abort(); };

  EXPECT_FALSE(downloader.Start());

  EXPECT_EQ(request->sent.size(), 1u);
  EXPECT_EQ(request->abortCount, 1);
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, "");
  // An abort between ranges ends as kStopped with an empty message, while one during a wait ends
  // as kAborted with a text. Code that reacts to an abort has to expect both.
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kStopped);
  EXPECT_EQ(finishedCalls[0].percentage, 40);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kChunk));
}

TEST_F(TransferTest, ANestedStartIsToldButDoesNotDisturbTheRunningTransfer) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal), RangeReply(1024, 2047, kTotal),
                      RangeReply(2048, 2547, kTotal)};
  insideProgress = [&] {
    // Limited to the first report; otherwise every range would add another busy call to the
    // finished list.
    if (progressCalls.size() == 1) {
      EXPECT_FALSE(downloader.Start());
      EXPECT_EQ(downloader.bytesDone(), kChunk);
      EXPECT_TRUE(downloader.busy());
    }
  };

  EXPECT_TRUE(downloader.Start());

  ASSERT_EQ(finishedCalls.size(), 2u);
  // The nested Start reports first, from inside the progress routine, and shows the running
  // transfer's 40 percent. The real end follows as the second call.
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("正在下载中……"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kBusy);
  EXPECT_EQ(finishedCalls[0].percentage, 40);
  EXPECT_EQ(finishedCalls[1].statusMessage, Cp936("下载完毕"));
  EXPECT_EQ(finishedCalls[1].code, OutcomeCode::kComplete);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kTotal));
}

TEST_F(TransferTest, ANestedStartLeavesTheOutcomeOfAnAbortedTransferAlone) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal), RangeReply(1024, 2047, kTotal)};
  insideProgress = [&] {
    // The refused Start reports busy while the outer transfer still runs. The abort that follows
    // must end with its own empty message, not with the busy text left behind.
    static_cast<void>(downloader.Start());
    downloader.Abort();
  };

  EXPECT_FALSE(downloader.Start());

  ASSERT_EQ(finishedCalls.size(), 2u);
  EXPECT_EQ(finishedCalls[1].statusMessage, "");
  EXPECT_EQ(finishedCalls[1].code, OutcomeCode::kStopped);
}

TEST_F(TransferTest, SurvivesUninitialiseFromTheProgressRoutine) {
  Prepare(1);
  request->replies = {RangeReply(0, 1023, kTotal), RangeReply(1024, 2047, kTotal)};
  // Start is still on the stack when this runs. Once the callback returns, it must notice the
  // change, send nothing more and leave the finished routine uncalled.
  insideProgress = [&] { downloader.Uninitialise(); };

  EXPECT_FALSE(downloader.Start());

  EXPECT_EQ(request->sent.size(), 1u);
  EXPECT_TRUE(finishedCalls.empty());
  EXPECT_FALSE(downloader.initialised());
  EXPECT_FALSE(downloader.busy());
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, kChunk));
}

TEST_F(TransferTest, CannotOpenAFileInAMissingFolder) {
  Prepare(1);
  // Setting the target succeeds although the folder is missing; the error appears only when Start
  // opens the file.
  ASSERT_TRUE(downloader.SetTargetFile(LocalPath{PathOf("missing/file.bin")}));

  EXPECT_FALSE(downloader.Start());

  EXPECT_TRUE(request->sent.empty());
  ASSERT_EQ(finishedCalls.size(), 1u);
  EXPECT_EQ(finishedCalls[0].statusMessage, Cp936("本地文件无法打开"));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kCannotOpen);
  EXPECT_FALSE(downloader.busy());
}

TEST_F(TransferTest, RefusesAFileThatAnotherTransferHolds) {
  WriteWholeFile(target, RemoteBytes(0, 100));
  {
    // The hold lasts only while Start runs; the block ends before the file is read back.
    const HeldFile other(target);
    // If the hold itself failed, the checks below would say nothing about a file in use.
    ASSERT_TRUE(other.held());
    Prepare(1);
    request->replies = {RangeReply(100, 1123, kTotal)};

    EXPECT_FALSE(downloader.Start());
  }

  EXPECT_TRUE(request->sent.empty());
  ASSERT_EQ(finishedCalls.size(), 1u);
  // The path follows the text, so the message tells which file is taken.
  EXPECT_EQ(finishedCalls[0].statusMessage,
            Concat(Cp936("另一个下载正在写入本地文件："), Cp936(target.c_str())));
  EXPECT_EQ(finishedCalls[0].code, OutcomeCode::kFileInUse);
  EXPECT_EQ(finishedCalls[0].percentage, 0);
  EXPECT_FALSE(downloader.busy());
  EXPECT_EQ(downloader.bytesDone(), 0);
  EXPECT_EQ(ReadWholeFileBytes(target), RemoteBytes(0, 100));
}

}  // namespace
}  // namespace quorvane::test
