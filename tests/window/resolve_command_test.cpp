#include "window/resolve_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fetch/fetch_page.h"
#include "resolve/fetch_text.h"
#include "support/adapters_under_test.h"
#include "support/recording_window.h"
#include "support/stand_in_resolver.h"
#include "support/test_http_server.h"
#include "text/code_page.h"

namespace quorvane {
namespace {

using quorvane::test::RecordingWindow;
using quorvane::test::StandInResolver;
using quorvane::test::TestHttpServer;

const std::string kShare = "https://pan.baidu.com/s/";
const std::string kDownloadBase = "http://127.0.0.1:1/files/";
const std::string kOtherMd5 = "0123456789abcdef0123456789abcdef";
// The path is 另一个文件.txt as percent-encoded UTF-8: %E5%8F%A6 is 另, and so on. It stays encoded in
// the record, while the name itself is decoded.
const std::string kOtherAddress =
    kDownloadBase + "%E5%8F%A6%E4%B8%80%E4%B8%AA%E6%96%87%E4%BB%B6.txt";

// The four lines one resolve appends to the result box, in their order.
std::vector<Text> Block(const Text& name, const Text& size, const Text& md5, const Text& address) {
  // The labels are UTF-8 in this source and must be converted; the four values go in as they are,
  // so a caller passes a name already in code page 936. Each line both starts and ends with CR LF,
  // which leaves a blank line between neighbours.
  return {Cp936FromUtf8("\r\n文件名称：") + name + "\r\n",
          Cp936FromUtf8("\r\n文件尺寸：") + size + "\r\n",
          Cp936FromUtf8("\r\n文件 MD5：") + md5 + "\r\n",
          Cp936FromUtf8("\r\n文件地址：") + address + "\r\n"};
}

// The client, window and record are new for each test, but the resolver is not: it keeps running
// from one test to the next.
class ResolveCommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { resolver_ = new StandInResolver(); }
  static void TearDownTestSuite() {
    delete resolver_;
    resolver_ = nullptr;
  }
  // A fatal failure here keeps the test body from running, so no test resolves against a service
  // that never started.
  void SetUp() override { ASSERT_TRUE(resolver_->started()); }

  // The default base is evaluated at each call, after the suite's setup has created the resolver.
  // It can name resolver_ only because that member is static.
  void Resolve(const Text& link, const Text& base = resolver_->base()) {
    window_.texts[Control::编辑框_地址] = link;
    ResolveCommand(*client_, window_, resolved_, base);
  }

  // What a resolve that learned nothing leaves: no fields, four empty lines, an empty name box.
  void ExpectNothingResolved() {
    // The reply text is left out of these checks; the test of a refused connection compares it
    // itself.
    EXPECT_EQ(resolved_.fileName, "");
    EXPECT_EQ(resolved_.unicodeFileName, "");
    EXPECT_EQ(resolved_.fileSize, "");
    EXPECT_EQ(resolved_.fileMd5, "");
    EXPECT_EQ(resolved_.downloadAddress, "");
    EXPECT_EQ(window_.appended[Control::编辑框_解析], Block("", "", "", ""));
    EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], "");
  }

  static inline StandInResolver* resolver_ = nullptr;
  const std::unique_ptr<PageClientBase> client_ = MakePageClient();
  RecordingWindow window_;
  ResolvedFile resolved_;
};

TEST_F(ResolveCommandTest, ResolvesTheSampleLink) {
  const Text link = kShare + "1qYsAmpL";
  const Text name = Cp936FromUtf8("样例文件.bin");
  const Text address = kDownloadBase + "%E6%A0%B7%E4%BE%8B%E6%96%87%E4%BB%B6.bin";
  const Text md5 = "b6d81b360a5672d80c27430f39153e2c";
  Resolve(link);

  ASSERT_FALSE(resolver_->RequestTargets().empty());
  // The resolver outlives a single test, so its list may hold earlier requests; the last one
  // belongs to this resolve.
  EXPECT_EQ(resolver_->RequestTargets().back(), "/baidu/?url=" + link);
  EXPECT_EQ(resolved_.responseText.rfind(R"({"name": "\u6837\u4f8b\u6587\u4ef6.bin", )", 0), 0u);
  EXPECT_EQ(resolved_.fileName, name);
  EXPECT_EQ(resolved_.fileSize, "1048576");
  EXPECT_EQ(resolved_.fileMd5, md5);
  EXPECT_EQ(resolved_.downloadAddress, address);
  EXPECT_EQ(window_.appended[Control::编辑框_解析], Block(name, "1048576", md5, address));
  EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], "样例文件.bin");
  // The name box is written once for the resolve, not cleared first and then filled.
  EXPECT_EQ(window_.setTextCount[Control::编辑框_名称], 1);
}

TEST_F(ResolveCommandTest, SendsTheLinkAsTypedBlanksIncluded) {
  Resolve(" " + kShare + "1qYsAmpL ");
  ASSERT_FALSE(resolver_->RequestTargets().empty());
  // The blanks cross the wire percent-encoded.
  EXPECT_EQ(resolver_->RequestTargets().back(), "/baidu/?url=%20" + kShare + "1qYsAmpL%20");
  EXPECT_EQ(resolved_.downloadAddress, "");  // the service knows no such link
}

TEST_F(ResolveCommandTest, FindsEachMemberWhereverItStands) {
  const Text other = Cp936FromUtf8("另一个文件.txt");
  struct Case {
    std::string code;
    Text size, md5, address;
  };
  // These cases fix how members are found. An md5 that comes last is read as empty, yet a size
  // that comes last is still read as 4096, and the \/ escapes in an address are kept as written.
  const Case cases[] = {
      {"test-other-order", "2048", kOtherMd5, kOtherAddress},
      {"test-md5-last", "2048", "", kOtherAddress},  // no ", " after the last member
      {"test-size-last", "4096", kOtherMd5, kOtherAddress},
      {"test-escaped-slash", "2048", kOtherMd5, R"(http:\/\/127.0.0.1\/a.bin)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Lines pile up in the result box, so each case needs a fresh window for Block to match. The
    // record is deliberately carried over: test-md5-last follows a case that stored an md5 and
    // must still end with an empty one.
    window_ = RecordingWindow();
    Resolve(kShare + c.code);
    EXPECT_EQ(resolved_.fileName, other);
    EXPECT_EQ(resolved_.fileSize, c.size);
    EXPECT_EQ(resolved_.fileMd5, c.md5);
    EXPECT_EQ(resolved_.downloadAddress, c.address);
    EXPECT_EQ(window_.appended[Control::编辑框_解析], Block(other, c.size, c.md5, c.address));
    EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], "另一个文件.txt");
  }
}

TEST_F(ResolveCommandTest, ASecondResolveAddsABlockAndReplacesTheRecord) {
  Resolve(kShare + "1qYsAmpL");
  // This has to be a copy taken now, because the second resolve appends to the same box. The
  // expected content is these four lines followed by four new ones.
  const std::vector<Text> first = window_.appended[Control::编辑框_解析];
  Resolve(kShare + "test-size-last");

  const Text other = Cp936FromUtf8("另一个文件.txt");
  std::vector<Text> both = first;
  for (const Text& line : Block(other, "4096", kOtherMd5, kOtherAddress)) both.push_back(line);
  EXPECT_EQ(window_.appended[Control::编辑框_解析], both);
  EXPECT_EQ(resolved_.fileName, other);
  EXPECT_EQ(resolved_.fileSize, "4096");
  EXPECT_EQ(resolved_.downloadAddress, kOtherAddress);
  EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], "另一个文件.txt");
}

TEST_F(ResolveCommandTest, ARefusedConnectionEmptiesEverythingAndStillAppendsTheLines) {
  // Every field starts with old content, so an empty field afterwards shows that the failed
  // resolve cleared it. The values are given in the order of the record's members.
  resolved_ = {"old address", "old reply", "old name", "1", "old md5", "old name", "old link"};
  window_.unicodeTexts[Control::编辑框_名称] = "old name";
  const int closedPort = quorvane::test::FreeLoopbackPort();
  Resolve(kShare + "1qYsAmpL", "http://127.0.0.1:" + std::to_string(closedPort) + "/baidu/?url=");

  EXPECT_EQ(resolved_.responseText, "");
  ExpectNothingResolved();
}

TEST_F(ResolveCommandTest, BrokenRepliesLeaveTheirFieldsEmpty) {
  for (const char* code : {"test-broken-empty", "test-broken-html", "test-broken-truncated",
                           "test-broken-drop", "no-such-link"}) {
    SCOPED_TRACE(code);
    window_ = RecordingWindow();
    // The pass before has emptied the record, so it is filled again; otherwise the later replies
    // would be checked against fields that were empty anyway.
    resolved_ = {"old address", "old reply", "old name", "1", "old md5", "old name", "old link"};
    Resolve(kShare + code);
    ExpectNothingResolved();
  }
}

TEST_F(ResolveCommandTest, AnUndecodableNameLeavesTheOtherFields) {
  Resolve(kShare + "test-broken-name");
  // Each field is taken on its own: a name that cannot be decoded comes out empty without costing
  // the size, md5 or address.
  EXPECT_EQ(resolved_.fileName, "");
  EXPECT_EQ(resolved_.fileSize, "2048");
  EXPECT_EQ(resolved_.fileMd5, kOtherMd5);
  EXPECT_EQ(resolved_.downloadAddress, kOtherAddress);
  EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], "");
}

TEST_F(ResolveCommandTest, TheNameBoxGetsANameThatStaysInTheFolder) {
  struct Case {
    std::string code;
    Text decoded;         // kept in the record and the result box
    std::string nameBox;  // UTF-8
  };
  // For the name box, slashes, backslashes and control characters each become an underscore, so
  // ../../.profile turns into .._.._.profile, and a bare .. gives an empty name. The second byte
  // of 淺 in code page 936 is 0x5C, the same as a backslash, so replacing byte by byte there would
  // split the character. Each Hangul syllable becomes one question mark in the record.
  const Case cases[] = {
      {"test-name-parent", "../../.profile", ".._.._.profile"},
      {"test-name-absolute", "/etc/x", "_etc_x"},
      {"test-name-backslash", "a\\b", "a_b"},
      {"test-name-dotdot", "..", ""},
      {"test-name-control", "a\tb\nc", "a_b_c"},
      {"test-name-trail-byte", Cp936FromUtf8("淺.txt"), "淺.txt"},
      // The result box shows what code page 936 can; the name box keeps every character.
      {"test-name-hangul", "???.mp4", "한국어.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    window_ = RecordingWindow();
    Resolve(kShare + c.code);
    EXPECT_EQ(resolved_.fileName, c.decoded);
    // This must be fatal, since front() on an empty vector is undefined.
    ASSERT_EQ(window_.appended[Control::编辑框_解析].size(), 4u);
    EXPECT_EQ(window_.appended[Control::编辑框_解析].front(),
              Cp936FromUtf8("\r\n文件名称：") + c.decoded + "\r\n");
    EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], c.nameBox);
  }
}

// The resolving service played by the scriptable server, whose record of each request's
// bytes shows exactly what went out.
class ResolveRequestTest : public ::testing::Test {
 protected:
  // Each test has its own server, so the requests recorded are those of that test alone.
  void SetUp() override { ASSERT_TRUE(server_.started()); }

  void Resolve(const Text& link) {
    window_.texts[Control::编辑框_地址] = link;
    ResolveCommand(*client_, window_, resolved_, server_.Url("/baidu/?url="));
  }

  TestHttpServer server_;
  const std::unique_ptr<PageClientBase> client_ = MakePageClient();
  RecordingWindow window_;
  ResolvedFile resolved_;
};

// What a user copies from a share message: the link, and the access code on the next line.
TEST_F(ResolveRequestTest, AShareMessageOfTwoLinesAddsNoLineToTheRequest) {
  struct Case {
    const char* what;
    Text clipboard;
    std::string sent;  // the link as the request line and the Referer carry it
  };
  const Text code = Cp936FromUtf8("提取码: abcd");
  // The three Chinese characters are sent as their six code page 936 bytes, not as UTF-8: %CC%E1
  // is 提. The blank becomes %20, while the colon stays as it is.
  const std::string encodedCode = "%CC%E1%C8%A1%C2%EB:%20abcd";
  const Case cases[] = {
      {"CR LF", kShare + "1abc\r\n" + code, kShare + "1abc%0D%0A" + encodedCode},
      {"LF, and one at the end", kShare + "1abc\n" + code + "\n",
       kShare + "1abc%0A" + encodedCode + "%0A"},
      {"CR", kShare + "1abc\r" + code, kShare + "1abc%0D" + encodedCode},
  };
  // One scripted reply serves all three resolves. Its empty object resolves to nothing, which does
  // not matter here, as only the requests are compared.
  server_.Script({{.repeat = true, .body = "{}"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Resolve(c.clipboard);
  }

  const std::vector<std::string> requests = server_.Requests();
  // Exactly one request per case is expected. The check is fatal because the loop below uses the
  // same index for both lists.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string target = "/baidu/?url=" + cases[i].sent;
    // The whole request is compared, so the order of the headers counts and an extra one would
    // show. A raw CR LF from the clipboard would have started a line of its own; encoded as %0D%0A
    // it stays within the request line and the Referer.
    EXPECT_EQ(requests[i],
              OnTheWire("GET " + target + " HTTP/1.1\r\n" +
                        "Host: 127.0.0.1:" + std::to_string(server_.port()) + "\r\n" +
                        "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                        "Accept: */*\r\n"
                        "Referer: " +
                        server_.Url(target) + "\r\n" +
                        "Accept-Language: zh-cn\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\n"
                        "\r\n"));
  }
}

// A reply larger than 1 MiB is no reply, even when its fields stand at its start.
TEST_F(ResolveRequestTest, AReplyLargerThanOneMebibyteLeavesEveryFieldEmpty) {
  const std::string reply =
      R"({"name": "a.bin", "size": "1", "download": "http://127.0.0.1:1/a.bin", )"
      R"("md5": "0123456789abcdef0123456789abcdef", "pad": ""})";
  // The two sizes lie on either side of the bound: 1048576 bytes are still accepted, 1048577 are
  // not.
  for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
    SCOPED_TRACE(size);
    server_.Script({{.body = reply, .padTo = size}});
    // Only the window is renewed. The second pass must therefore clear the a.bin that the first
    // one left in the record.
    window_ = RecordingWindow();
    Resolve(kShare + "1abc");
    const bool whole = size <= (std::size_t{1} << 20);
    EXPECT_EQ(resolved_.downloadAddress, whole ? "http://127.0.0.1:1/a.bin" : "");
    EXPECT_EQ(resolved_.fileName, whole ? "a.bin" : "");
    EXPECT_EQ(resolved_.responseText.size(), whole ? size : 0u);
    EXPECT_EQ(window_.unicodeTexts[Control::编辑框_名称], whole ? "a.bin" : "");
  }
}

// The resolve allows a minute in all; the test allows a second and a half.
TEST_F(ResolveRequestTest, AReplyThatTricklesEndsAtTheTimeBound) {
  // At one byte a second these 31 bytes would take about half a minute, so the limit is reached
  // after the first byte or two.
  server_.Script(
      {{.body = R"({"name": "a.bin", "size": "1", )", .chunkSize = 1, .chunkDelayMs = 1000}});
  // The fetch is called directly because the resolve command takes no time limit. The size bound
  // is still the resolve's own, so only the time differs.
  const PageReply reply = FetchPage(
      *client_,
      {.url = server_.Url("/baidu/?url=x"),
       .bounds = {.maxBodyBytes = kResolveReplyBounds.maxBodyBytes, .timeLimitMs = 1500}});
  // The bytes that did arrive are dropped, not handed on as a short reply.
  EXPECT_EQ(BytesToText(reply.body), "");
  EXPECT_EQ(reply.failure.reason, "the reply was not complete within 1500 ms");
}

}  // namespace
}  // namespace quorvane
