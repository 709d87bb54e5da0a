#include <array>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/messages.h"
#include "cli/resolve_subcommand.h"
#include "cli/user_language.h"
#include "cli_process.h"
#include "download/append_file.h"
#include "download/md5_check.h"
#include "download/outcome.h"
#include "resolve/result_lines.h"
#include "sample_road.h"
#include "support/whole_file.h"
#include "text/code_page.h"

namespace quorvane::test {
namespace {

// The Chinese catalogue speaks with the core's own words: every outcome, MD5 verdict and field
// label comes out byte for byte as the desktop program shows it, so the two cannot drift apart.
class ChineseCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string locales = TestLocales("zh_CN.UTF-8");
    ASSERT_FALSE(locales.empty()) << "localedef could not make zh_CN.UTF-8";
    setenv("LOCPATH", locales.c_str(), 1);
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    UseUserLanguage(QUORVANE_CLI_LOCALE_DIR);
  }

  // The other tests of this process expect the C locale's English.
  void TearDown() override {
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    std::setlocale(LC_MESSAGES, "C");
  }
};

TEST_F(ChineseCatalogue, GivesTheCoresTextForEveryOutcomeAndField) {
  const Text expected = "0123456789ABCDEF0123456789ABCDEF";
  for (int i = 0; i <= static_cast<int>(kLastOutcomeCode); ++i) {
    const auto code = static_cast<OutcomeCode>(i);
    SCOPED_TRACE(i);
    // The core has no text for a stop after a range; the command line shows it as Ctrl-C's.
    if (code == OutcomeCode::kStopped) {
      EXPECT_EQ(OutcomeMessage({code, {}}), Utf8FromCp936(OutcomeText(OutcomeCode::kAborted)));
      continue;
    }
    // A match and a mismatch carry the values compared.
    const Text actual = code == OutcomeCode::kMd5Match ? ToLowerCase(expected)
                        : code == OutcomeCode::kMd5Mismatch
                            ? Text("ffffffffffffffffffffffffffffffff")
                        : code == OutcomeCode::kMd5Unreadable ? Text()
                                                              : Text("unused");
    const bool comparesMd5 = code == OutcomeCode::kMd5Match || code == OutcomeCode::kMd5Mismatch ||
                             code == OutcomeCode::kMd5Unreadable;
    const Outcome core = comparesMd5 ? Md5Outcome(actual, expected) : MakeOutcome(code);
    ASSERT_EQ(core.code, code);
    const std::string coreText = Utf8FromCp936(core.text);
    // The window's words for a local file's cause end where its path follows; so do ours.
    if (!comparesMd5 && coreText.ends_with("：")) {
      EXPECT_EQ(OutcomeMessage(core, {}, "F").rfind(coreText + "F", 0), 0u);
      continue;
    }
    EXPECT_EQ(OutcomeMessage(core, {expected, actual}), coreText);
  }

  const ResolvedFile resolved{.downloadAddress = "http://h/a.bin",
                              .responseText = "{}",
                              .fileName = Cp936FromUtf8("样例.bin"),
                              .fileSize = "12",
                              .fileMd5 = "0123456789abcdef0123456789abcdef",
                              .unicodeFileName = "样例.bin",
                              .shareLink = {}};
  const std::array<std::string, 4> lines = ResolvedFieldLines(resolved);
  const std::array<Text, 4> coreLines = ResultLines(resolved);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], Utf8FromCp936(coreLines[i]));
  }
}

const std::string kSampleLink = "https://pan.baidu.com/s/1qYsAmpL";

// The real program under the C locale and under zh_CN.UTF-8, with the whole road of `get`: the
// stand-in service resolves the sample link to a file that nginx serves.
class Language : public SampleRoad {
 protected:
  Language() : SampleRoad("quorvane-cli-language") {}

  void SetUp() override {
    locales_ = TestLocales("zh_CN.UTF-8");
    ASSERT_FALSE(locales_.empty()) << "localedef could not make zh_CN.UTF-8";
    SampleRoad::SetUp();
  }

  // Each run starts without the file, so each downloads it whole.
  CliResult Run(const std::string& locale, const std::vector<std::string>& args) {
    std::filesystem::remove_all(Dir());
    return RunCliWith({"LOCPATH=" + locales_, "LC_ALL=" + locale}, args);
  }

  std::string Dir() const { return folder_ + "/dir"; }

  std::string locales_;
};

TEST_F(Language, MessagesAreChineseUnderZhCnAndEnglishUnderC) {
  const std::string md5 = Utf8FromCp936(FileMd5(LocalPath{SamplePath()}, TargetLinks::kFollow, {}));
  const std::string address = nginx_->Url("%E6%A0%B7%E4%BE%8B%20%E6%96%87%E4%BB%B6.bin");
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/data.bin";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string CliResult::*stream;
    bool whole;  // the stream is exactly the text, not only holds it
    std::string english;
    std::string chinese;
  };
  const Case cases[] = {
      {"usage error",
       {"download", "u"},
       2,
       &CliResult::err,
       false,
       "Usage: quorvane-cli download [OPTIONS] URL [FILE]",
       "用法: quorvane-cli download [选项] URL [FILE]"},
      {"help",
       {"--help"},
       0,
       &CliResult::out,
       false,
       "Print this help message and exit\n",
       "显示本帮助并退出\n"},
      {"help's exit codes",
       {"--help"},
       0,
       &CliResult::out,
       false,
       "  2    usage error\n",
       "  2    用法错误\n"},
      {"fields, outcome and MD5 verdict",
       {"get", "--resolver", resolver_->base(), "--dir", Dir(), kSampleLink},
       0,
       &CliResult::err,
       true,
       "Name: 样例 文件.bin\nSize: 102403\nMD5: " + md5 + "\nAddress: " + address +
           "\nDownload complete\nMD5 check passed: " + md5 + "\n",
       "文件名称：样例 文件.bin\n文件尺寸：102403\n文件 MD5：" + md5 + "\n文件地址：" + address +
           "\n下载完毕\n文件 MD5 校验通过：" + md5 + "\n"},
      {"failed download",
       {"download", refused, folder_ + "/f"},
       4,
       &CliResult::err,
       true,
       "Cannot connect to the server\n",
       "无法连接服务器！\n"},
      {"local file and the system's reason",
       {"download", refused, folder_ + "/none/f"},
       3,
       &CliResult::err,
       true,
       "Cannot open the local file\n" + folder_ + "/none/f: No such file or directory\n",
       "本地文件无法打开\n" + folder_ + "/none/f: 没有那个文件或目录\n"},
      {"local file's cause in our own words",
       {"download", refused, folder_ + "/plain/f"},
       3,
       &CliResult::err,
       true,
       folder_ + "/plain/f: its folder cannot be made, a file of that name is in the way\n",
       "下载文件夹无法创建，同名的文件已经存在：" + folder_ + "/plain/f\n"},
  };
  WriteWholeFile(folder_ + "/plain", "a file");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [locale, text] :
         {std::pair{"C", c.english}, std::pair{"zh_CN.UTF-8", c.chinese}}) {
      SCOPED_TRACE(locale);
      const CliResult result = Run(locale, c.args);
      EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
      if (c.whole) {
        EXPECT_EQ(result.*c.stream, text);
      } else {
        EXPECT_NE((result.*c.stream).find(text), std::string::npos) << result.*c.stream;
      }
    }
  }
}

// Every Chinese locale gets the Chinese texts, in UTF-8 like every other text the program
// prints; every other locale, known here or not, gets English. LANGUAGE comes first, as in
// every gettext program.
TEST_F(Language, EveryChineseLocaleAndNoOtherGetsChinese) {
  for (const char* locale : {"zh_TW.UTF-8", "zh_CN.GBK"}) {
    ASSERT_FALSE(TestLocales(locale).empty()) << "localedef could not make " << locale;
  }
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/data.bin";
  const std::string english = "Cannot connect to the server\n";
  const std::string chinese = "无法连接服务器！\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"LC_ALL=zh_TW.UTF-8"}, chinese},
      {{"LC_ALL=zh_CN.GBK"}, chinese},
      {{"LC_ALL=", "LANG=zh_CN.UTF-8"}, chinese},
      {{"LC_ALL=zh_CN.UTF-8", "LANGUAGE=en"}, english},
      {{"LC_ALL=C.UTF-8"}, english},
      {{"LC_ALL=en_US.UTF-8"}, english},
  };
  for (const auto& [environment, expected] : cases) {
    SCOPED_TRACE(environment.back());
    std::vector<std::string> withLocales = {"LOCPATH=" + locales_};
    withLocales.insert(withLocales.end(), environment.begin(), environment.end());
    const CliResult result = RunCliWith(withLocales, {"download", refused, folder_ + "/f"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.err, expected);
  }
}

// A script reads the same JSON in every language: keys, outcome codes and verdicts are names,
// and the other fields are the resolved data and the path.
TEST_F(Language, JsonSummaryIsTheSameInEveryLanguage) {
  const std::vector<std::string> args = {"get",   "--json", "--resolver", resolver_->base(),
                                         "--dir", Dir(),    kSampleLink};
  const CliResult english = Run("C", args);
  const CliResult chinese = Run("zh_CN.UTF-8", args);

  EXPECT_EQ(chinese.exitCode, 0) << chinese.err;
  nlohmann::json parsed = nlohmann::json::parse(chinese.out, nullptr, false);
  nlohmann::json inEnglish = nlohmann::json::parse(english.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << chinese.out;
  ASSERT_TRUE(inEnglish.is_object()) << english.out;
  // Only the time taken may differ.
  parsed.erase("seconds");
  inEnglish.erase("seconds");
  EXPECT_EQ(parsed.dump(), inEnglish.dump());
  EXPECT_EQ(parsed.at("outcome"), "complete");
  EXPECT_EQ(parsed.at("md5_verdict"), "match");
  // The reports beside it on stderr are in the user's language.
  EXPECT_NE(chinese.err.find("下载完毕\n"), std::string::npos) << chinese.err;
}

}  // namespace
}  // namespace quorvane::test
