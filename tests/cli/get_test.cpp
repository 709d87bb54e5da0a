#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_process.h"
#include "download/md5_check.h"
#include "sample_road.h"
#include "text/code_page.h"

namespace quorvane::test {
namespace {

const std::string kSampleLink = "https://pan.baidu.com/s/1qYsAmpL";

class GetCommand : public SampleRoad {
 protected:
  GetCommand() : SampleRoad("quorvane-cli-get") {}
};

// The MD5 the stand-in service states for the sample file, as `get` printed it.
std::string ResolvedMd5(const std::string& out) {
  const std::string label = "\nMD5: ";
  const std::size_t at = out.find(label);
  return at == std::string::npos ? "" : out.substr(at + label.size(), 32);
}

bool EndsWith(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// The file is what was asked for, so the fields and outcomes are reports on stderr.
TEST_F(GetCommand, DownloadsTheResolvedFileIntoTheFolderUnderItsNameAndChecksItsMd5) {
  const std::string dir = folder_ + "/new/two/levels";

  const CliResult result =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err.rfind("Name: 样例 文件.bin\nSize: 102403\n", 0), 0u) << result.err;
  const std::string md5 = ResolvedMd5(result.err);
  ASSERT_EQ(md5.size(), 32u) << result.err;
  EXPECT_TRUE(EndsWith(result.err, "\nDownload complete\nMD5 check passed: " + md5 + "\n"))
      << result.err;
  EXPECT_TRUE(ReadWholeFile(dir + "/样例 文件.bin") == data_);
}

// A name with characters that code page 936 has not got keeps them, in a folder named in any
// characters and given without its separator.
TEST_F(GetCommand, SavesTheResolvedNameInAnyCharacters) {
  const std::string dir = folder_ + "/Łukasz Ørsted";

  const CliResult result = RunCli({"get", "--resolver", resolver_->base(), "--dir", dir,
                                   "https://pan.baidu.com/s/test-name-hangul"});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.rfind("Name: 한국어.mp4\n", 0), 0u) << result.err;
  EXPECT_TRUE(EndsWith(result.err, "\nMD5 check passed: " + ResolvedMd5(result.err) + "\n"))
      << result.err;
  EXPECT_TRUE(ReadWholeFile(dir + "/한국어.mp4") == data_);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);
}

// A file of other content under the resolved name is not the share's start: it stays byte for
// byte as it was, and the share goes whole to the next free name, which a rerun continues.
TEST_F(GetCommand, AFileThatIsNotTheSharesStartStaysAndTheShareTakesTheNextName) {
  const std::string dir = folder_ + "/new";
  std::filesystem::create_directories(dir);
  const std::string stale = Pattern(data_.size() + 1).substr(1);
  ASSERT_NE(stale, data_);
  WriteWholeFile(dir + "/样例 文件.bin", stale);
  const std::string numbered = dir + "/样例 文件 (1).bin";

  const CliResult result =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find(dir +
                            "/样例 文件.bin is not the start of this file and stays as it "
                            "is; saving to " +
                            numbered + "\n"),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(EndsWith(result.err, "\nMD5 check passed: " + ResolvedMd5(result.err) + "\n"));
  EXPECT_TRUE(ReadWholeFile(dir + "/样例 文件.bin") == stale);
  EXPECT_TRUE(ReadWholeFile(numbered) == data_);

  const CliResult again =
      RunCli({"get", "--json", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(nlohmann::json::parse(again.out)["file"], numbered);
  EXPECT_TRUE(ReadWholeFile(numbered) == data_);
  EXPECT_FALSE(std::filesystem::exists(dir + "/样例 文件 (2).bin"));
}

// A file whose last bytes are the share's but whose first are not passes as its start; every
// byte then arrives, and the MD5 shows that the file is not the one shared. It is not called
// complete, and it is kept.
TEST_F(GetCommand, AFileThatFailsItsMd5IsNeverCalledComplete) {
  const std::string dir = folder_ + "/new";
  std::filesystem::create_directories(dir);
  std::string stale = data_;
  stale[0] = static_cast<char>(stale[0] ^ 1);
  WriteWholeFile(dir + "/样例 文件.bin", stale);

  const CliResult result =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(result.exitCode, 6) << result.out << result.err;
  const std::string md5 = ResolvedMd5(result.err);
  ASSERT_EQ(md5.size(), 32u) << result.err;
  EXPECT_TRUE(EndsWith(
      result.err,
      "\nEvery byte arrived, but the file is not the one shared\nMD5 check "
      "failed: expected " +
          md5 + ", got " +
          Utf8FromCp936(FileMd5(LocalPath{dir + "/样例 文件.bin"}, TargetLinks::kRefuse, {})) +
          "\n"))
      << result.err;
  EXPECT_EQ(result.err.find("Download complete"), std::string::npos) << result.err;
  EXPECT_TRUE(ReadWholeFile(dir + "/样例 文件.bin") == stale);
  // Quiet: the mismatch is an error and still shown, the fields are not.
  const CliResult quiet =
      RunCli({"get", "-q", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(quiet.exitCode, 6);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err.rfind("Every byte arrived, but the file is not the one shared\nMD5 check "
                            "failed: expected " +
                                md5,
                            0),
            0u)
      << quiet.err;

  // For a service whose MD5 is not the file's, the check can be left out.
  const CliResult unchecked =
      RunCli({"get", "--no-verify", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(unchecked.exitCode, 0);
  EXPECT_TRUE(EndsWith(unchecked.err, "\nDownload complete\n")) << unchecked.err;
  EXPECT_TRUE(ReadWholeFile(dir + "/样例 文件.bin") == stale);
}

// A resumed download's MD5 covers the bytes an earlier run left as much as those appended now:
// it is the finished file's, over one connection or several. An earlier run that a file-size
// limit cut short leaves the right bytes; a start whose first bytes are stale fails the check.
TEST_F(GetCommand, ChecksTheWholeFileOfAResumedDownload) {
  const std::string dir = folder_ + "/new";
  const std::string file = dir + "/样例 文件.bin";
  for (const char* connections : {"1", "3"}) {
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(std::string(connections) + (stale ? " connections, stale" : " connections"));
      const std::vector<std::string> args = {"get",        "--connections",   connections,
                                             "--resolver", resolver_->base(), "--dir",
                                             dir,          kSampleLink};
      std::filesystem::remove_all(dir);
      if (stale) {
        std::filesystem::create_directories(dir);
        // Beyond the last bytes that are compared before the file is continued.
        std::string start = data_.substr(0, 81920);
        start[0] = 's';
        WriteWholeFile(file, start);
      } else {
        // bash counts the limit in KiB; the signal is ignored so that the write itself fails.
        // One connection, which holds no range beside the file, writes exactly up to the limit.
        std::vector<std::string> one = args;
        one[2] = "1";
        CliProcess earlier(one, {"bash", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$@\"", "cut"});
        ASSERT_EQ(earlier.Wait().exitCode, 3);
        ASSERT_EQ(FileSize(file), 16384);
      }

      const CliResult result = RunCli(args);

      const std::string md5 = ResolvedMd5(result.err);
      ASSERT_EQ(md5.size(), 32u) << result.err;
      const std::string finished =
          Utf8FromCp936(FileMd5(LocalPath{file}, TargetLinks::kRefuse, {}));
      if (stale) {
        EXPECT_EQ(result.exitCode, 6);
        EXPECT_TRUE(EndsWith(result.err,
                             "\nEvery byte arrived, but the file is not the one shared"
                             "\nMD5 check failed: expected " +
                                 md5 + ", got " + finished + "\n"))
            << result.err;
        EXPECT_NE(finished, md5);
      } else {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(EndsWith(result.err, "\nDownload complete\nMD5 check passed: " + md5 + "\n"))
            << result.err;
        EXPECT_TRUE(ReadWholeFile(file) == data_);
      }
    }
  }
}

// The name came from the service; a link planted under it is never written through.
TEST_F(GetCommand, RefusesALinkPlantedUnderTheResolvedName) {
  const std::string dir = folder_ + "/new";
  std::filesystem::create_directories(dir);
  const std::string elsewhere = folder_ + "/elsewhere";
  WriteWholeFile(elsewhere, "precious");
  std::filesystem::create_symlink(elsewhere, dir + "/样例 文件.bin");

  const CliResult result =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", dir, kSampleLink});

  EXPECT_EQ(result.exitCode, 3);
  EXPECT_TRUE(
      EndsWith(result.err, "\nThe local file is a symbolic link; nothing is written to it\n"))
      << result.err;
  EXPECT_EQ(ReadWholeFile(elsewhere), "precious");
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/样例 文件.bin"));
}

// A stale start passes as the share's start but fails its MD5; a foreign file is not its start.
enum class Planted { kNothing, kStaleStart, kForeignFile, kLink };

struct JsonCase {
  const char* name;
  Planted planted;
  std::vector<std::string> flags;
  int exitCode;
  std::string outcome;
  std::string verdict;
  std::string savedAs = "样例 文件.bin";
};

class GetJson : public GetCommand, public ::testing::WithParamInterface<JsonCase> {};

// stdout holds the summary alone; the outcome texts go to stderr.
TEST_P(GetJson, SummarisesTheDownloadInOneObject) {
  const std::string dir = folder_ + "/new";
  const std::string file = dir + "/样例 文件.bin";
  std::filesystem::create_directories(dir);
  if (GetParam().planted == Planted::kStaleStart) {
    std::string stale = data_;
    stale[0] = static_cast<char>(stale[0] ^ 1);
    WriteWholeFile(file, stale);
  } else if (GetParam().planted == Planted::kForeignFile) {
    WriteWholeFile(file, Pattern(data_.size() + 1).substr(1));
  } else if (GetParam().planted == Planted::kLink) {
    std::filesystem::create_symlink(folder_ + "/elsewhere", file);
  }
  std::vector<std::string> args = {"get", "--json", "--resolver", resolver_->base(), "--dir", dir};
  args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
  args.push_back(kSampleLink);

  const CliResult result = RunCli(args);

  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  ASSERT_EQ(result.out.find('\n'), result.out.size() - 1) << "one line: " << result.out;
  const nlohmann::json parsed = nlohmann::json::parse(result.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << result.out;
  EXPECT_EQ(parsed.at("name"), "样例 文件.bin");
  EXPECT_EQ(parsed.at("size"), std::to_string(data_.size()));
  EXPECT_EQ(parsed.at("md5").get<std::string>().size(), 32u);
  EXPECT_EQ(parsed.at("address"), nginx_->Url("%E6%A0%B7%E4%BE%8B%20%E6%96%87%E4%BB%B6.bin"));
  EXPECT_EQ(parsed.at("file"), dir + "/" + GetParam().savedAs);
  EXPECT_EQ(parsed.at("outcome"), GetParam().outcome);
  EXPECT_EQ(parsed.at("md5_verdict"), GetParam().verdict);
  EXPECT_NE(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetJson,
    ::testing::Values(
        JsonCase{"Fresh", Planted::kNothing, {}, 0, "complete", "match"},
        JsonCase{"StaleStart", Planted::kStaleStart, {}, 6, "complete", "mismatch"},
        JsonCase{"StaleStartNotVerified",
                 Planted::kStaleStart,
                 {"--no-verify"},
                 0,
                 "complete",
                 "skipped"},
        JsonCase{
            "ForeignFile", Planted::kForeignFile, {}, 0, "complete", "match", "样例 文件 (1).bin"},
        JsonCase{"LinkPlanted", Planted::kLink, {}, 3, "symbolic_link", "skipped"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

std::string Times(std::size_t count, const std::string& piece) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct NamedCase {
  const char* label;
  std::string linkName;  // percent-encoded
  std::string resolved;
  std::string saved;
};

class GetNamed : public GetCommand, public ::testing::WithParamInterface<NamedCase> {};

// The sample file under a name this file system may not take as it is: saved byte for byte under
// the name it does take, which the summary and, where it differs, the report name.
TEST_P(GetNamed, SavesUnderANameTheFileSystemTakes) {
  const std::string link = "https://pan.baidu.com/s/test-sample-named/" + GetParam().linkName;
  const std::string dir = folder_ + "/new";
  const std::string file = dir + "/" + GetParam().saved;

  const CliResult result = RunCli({"get", "--resolver", resolver_->base(), "--dir", dir, link});

  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.rfind("Name: " + GetParam().resolved + "\n", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find("\nFile: " + file + "\n") != std::string::npos,
            GetParam().saved != GetParam().resolved)
      << result.err;
  EXPECT_TRUE(ReadWholeFile(file) == data_);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1);

  std::filesystem::remove_all(dir);
  const CliResult json =
      RunCli({"get", "--json", "--resolver", resolver_->base(), "--dir", dir, link});

  EXPECT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << json.out;
  EXPECT_EQ(parsed.at("name"), GetParam().resolved);
  EXPECT_EQ(parsed.at("file"), file);
  EXPECT_TRUE(ReadWholeFile(file) == data_);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetNamed,
    ::testing::Values(NamedCase{"Colon", "Mission%3A%20Impossible.mkv", "Mission: Impossible.mkv",
                                "Mission: Impossible.mkv"},
                      NamedCase{"QuestionMark", "What%3F.mp4", "What?.mp4", "What?.mp4"},
                      NamedCase{"DeviceName", "CON.mp4", "CON.mp4", "CON.mp4"},
                      // 255 bytes at most, the extension kept.
                      NamedCase{"TooLong", Times(300, "%E6%B5%8B") + ".mp4",
                                Times(300, "测") + ".mp4", Times(83, "测") + ".mp4"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

TEST_F(GetCommand, NothingResolvedDownloadsNothing) {
  const std::string dir = folder_ + "/new";

  const CliResult result = RunCli(
      {"get", "--resolver", resolver_->base(), "--dir", dir, "https://pan.baidu.com/s/unknown"});

  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("no download address"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir));
}

// A folder that cannot be made, as under a file of that name: the download cannot create its
// file, and says so in its own words.
TEST_F(GetCommand, AFolderThatCannotBeMadeExits3) {
  WriteWholeFile(folder_ + "/plain", "a file");

  const CliResult result = RunCli(
      {"get", "--resolver", resolver_->base(), "--dir", folder_ + "/plain/sub", kSampleLink});

  EXPECT_EQ(result.exitCode, 3);
  EXPECT_TRUE(EndsWith(result.err, "\n" + folder_ +
                                       "/plain/sub/样例 文件.bin: its folder cannot be made, a "
                                       "file of that name is in the way\n"))
      << result.err;
}

// A file system of 64 KiB of our own (CI runs as root) cannot take the sample file: nothing is
// asked of the server.
TEST_F(GetCommand, RefusesAFileLargerThanTheFreeSpaceBeforeAnyRequest) {
  const std::string small = folder_ + "/small";
  std::filesystem::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno)
                 << "): the test needs to run as root";
  }
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};

  const CliResult result =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", small, kSampleLink});

  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("\n" + small +
                            "/样例 文件.bin: not enough free space: 102403 bytes "
                            "needed, "),
            std::string::npos)
      << result.err;
  EXPECT_TRUE(nginx_->AccessLogLines().empty());
  EXPECT_TRUE(std::filesystem::is_empty(small));
}

}  // namespace
}  // namespace quorvane::test
