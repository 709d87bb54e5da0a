#include "window/renew_address_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fetch/page_client_base.h"
#include "support/adapters_under_test.h"
#include "support/child_process.h"
#include "support/recording_window.h"
#include "support/stand_in_resolver.h"
#include "support/whole_file.h"
#include "text/code_page.h"
#include "window/resolve_command.h"

namespace quorvane {
namespace {

using quorvane::test::RecordingWindow;
using quorvane::test::StandInResolver;

// A share resolved with the resolve button, then renewed as a download whose address expired
// renews it: the record, the result box and the progress label as the user sees them after.
// Each case has a stand-in service of its own, since the expiring links count their resolves.
TEST(RenewAddressCommandTest, TakesTheNewAddressOnlyForTheSameFile) {
  struct Case {
    const char* code;
    OutcomeCode outcome;
  };
  const Case cases[] = {
      {"test-expiring", OutcomeCode::kNone},
      {"test-expiring-resized", OutcomeCode::kShareChanged},
  };
  const std::string folder = test::MakeTempFolder("quorvane-renew-command");
  ASSERT_NE(folder, "");
  // The size and MD5 lines expected below are those of these 5000 bytes, so changing the content
  // means changing both.
  test::WriteWholeFile(folder + "/share.bin", std::string(5000, 'q'));
  // Only the path's text matters here: it heads the progress label, with a non-ASCII folder to
  // exercise the conversion to code page 936.
  const LocalPath target{folder + "/下载/share.bin"};
  const std::unique_ptr<PageClientBase> client = MakePageClient();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const StandInResolver resolver(StandInResolver::Options{.sampleFile = folder + "/share.bin"});
    ASSERT_TRUE(resolver.started());
    RecordingWindow window;
    ResolvedFile resolved;
    window.texts[Control::编辑框_地址] = std::string("https://pan.baidu.com/s/") + c.code;
    ResolveCommand(*client, window, resolved, resolver.base());
    // The number in the path tells the addresses apart: the first resolve gives /files/1/, the
    // renewal /files/2/.
    ASSERT_NE(resolved.downloadAddress.find("/files/1/share.bin"), Text::npos)
        << resolved.downloadAddress;
    // Copies taken before the renewal, which changes the record in place and appends to the box.
    const ResolvedFile before = resolved;
    std::vector<Text> lines = window.appended[Control::编辑框_解析];

    const AddressRenewal renewal =
        RenewAddressCommand(*client, window, resolver.base(), resolved, target);

    EXPECT_EQ(renewal.outcome.code, c.outcome);
    // The label is set before the outcome is known, so both cases expect it.
    EXPECT_EQ(window.texts[Control::透明标签1],
              Cp936FromUtf8(target.utf8 +
                            "\r\n下载地址已失效，正在重新解析分享链接，获取新的下载地址……"));
    if (c.outcome == OutcomeCode::kNone) {
      const std::string address =
          "http://127.0.0.1:" + std::to_string(resolver.port()) + "/files/2/share.bin";
      EXPECT_EQ(renewal.url, address);
      EXPECT_EQ(resolved.downloadAddress, address);
      for (const char* line : {"文件名称：share.bin", "文件尺寸：5000",
                               "文件 MD5：2c4922b7659befab6ab40a98e2774a4b"}) {
        lines.push_back(Cp936FromUtf8(std::string("\r\n") + line + "\r\n"));
      }
      // The address comes last, after name, size and MD5, and each line is an append of its own
      // with a line break on both sides.
      lines.push_back(Cp936FromUtf8("\r\n文件地址：") + address + "\r\n");
    } else {
      EXPECT_EQ(resolved.downloadAddress, before.downloadAddress);
      EXPECT_EQ(resolved.responseText, before.responseText);
    }
    // These identify the file and its share, so they hold whether or not the address was taken.
    EXPECT_EQ(resolved.fileName, before.fileName);
    EXPECT_EQ(resolved.fileSize, before.fileSize);
    EXPECT_EQ(resolved.fileMd5, before.fileMd5);
    EXPECT_EQ(resolved.shareLink, before.shareLink);
    // For a changed share, lines is still the copy from before the renewal, so this proves that
    // nothing was appended.
    EXPECT_EQ(window.appended[Control::编辑框_解析], lines);
  }
  std::error_code ignored;
  // The error_code overload keeps a failed clean-up from throwing and failing the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
}  // namespace quorvane
