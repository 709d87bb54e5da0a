// `get` of many links, through the stand-in service and nginx.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli_process.h"
#include "sample_road.h"

namespace quorvane::test {
namespace {

const std::string kNamed = "https://pan.baidu.com/s/test-sample-named/";

class GetList : public SampleRoad {
 protected:
  GetList() : SampleRoad("quorvane-cli-get-list") {}

  void SetUp() override {
    SampleRoad::SetUp();
    // The stand-in states the sample's size and MD5 for every name; nginx serves each name.
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "g.bin"}) {
      WriteWholeFile(folder_ + "/www/" + name, data_);
    }
    // Not the file whose MD5 the stand-in states for this share.
    WriteWholeFile(folder_ + "/www/另一个文件.txt", std::string(2048, 'x'));
  }

  std::string WriteList(const std::string& text) {
    const std::string path = folder_ + "/links.txt";
    WriteWholeFile(path, text);
    return path;
  }

  const std::string dir_ = folder_ + "/out";
};

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> objects;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  return objects;
}

// A dozen lines: good links, one twice in a row, one the service cannot resolve, one whose file is
// not the one shared, a comment, a blank line and a line that is no link. Every good file arrives
// byte for byte, each failure is named with its cause, and the exit status is that of the first
// failure in the list; a rerun fetches nothing of the files already verified.
TEST_F(GetList, DownloadsEveryLinkAndNamesEachFailure) {
  const std::string list = WriteList(
      "# a course in seven parts\n"
      "  " +
      kNamed +
      "a.bin  \r\n"
      "\n" +
      kNamed + "a.bin\n" + kNamed + "b.bin\n" + kNamed +
      "c.bin\n"
      "https://pan.baidu.com/s/test-broken-empty\n" +
      kNamed +
      "d.bin\n"
      "not a link\n" +
      "https://pan.baidu.com/s/test-other-order\n" + kNamed + "e.bin\n" + kNamed + "f.bin\n" +
      kNamed + "g.bin\n");

  const CliResult result = RunCli(
      {"get", "--resolver", resolver_->base(), "--dir", dir_, "--jobs", "3", "--json", "-i", list});

  // The service's empty reply comes before the file that is not the one shared.
  EXPECT_EQ(result.exitCode, 1) << result.err;
  for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin", "g.bin"}) {
    EXPECT_TRUE(ReadWholeFile(dir_ + "/" + name) == data_) << name;
  }
  EXPECT_NE(result.err.find("links.txt, line 9: not a share link; skipped"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("test-broken-empty: no reply from the resolving service"),
            std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("另一个文件.txt: Every byte arrived, but the file is not the one shared"),
      std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("\n2 of 10 links failed\n"), std::string::npos) << result.err;
  const std::vector<nlohmann::json> objects = JsonLines(result.out);
  ASSERT_EQ(objects.size(), 10u) << result.out;
  std::vector<std::string> outcomes;
  for (const nlohmann::json& object : objects) {
    outcomes.push_back(object["link"].get<std::string>() + " " +
                       object["outcome"].get<std::string>() + " " +
                       object["md5_verdict"].get<std::string>());
    EXPECT_TRUE(object["seconds"].is_number());
  }
  std::sort(outcomes.begin(), outcomes.end());
  EXPECT_EQ(outcomes, (std::vector<std::string>{
                          "https://pan.baidu.com/s/test-broken-empty no_address skipped",
                          "https://pan.baidu.com/s/test-other-order complete mismatch",
                          kNamed + "a.bin complete match", kNamed + "a.bin complete match",
                          kNamed + "b.bin complete match", kNamed + "c.bin complete match",
                          kNamed + "d.bin complete match", kNamed + "e.bin complete match",
                          kNamed + "f.bin complete match", kNamed + "g.bin complete match"}));

  // Only the file that failed its check is asked for again.
  const std::size_t before = nginx_->AccessLogLines().size();
  const CliResult again =
      RunCli({"get", "--resolver", resolver_->base(), "--dir", dir_, "--jobs", "3", "-i", list});
  EXPECT_EQ(again.exitCode, 1) << again.err;
  EXPECT_NE(again.err.find(dir_ + "/c.bin: complete already, and its MD5 matches"),
            std::string::npos)
      << again.err;
  const std::vector<std::string> log = nginx_->AccessLogLines();
  EXPECT_LE(log.size() - before, 2u) << again.err;
  EXPECT_TRUE(ReadWholeFile(dir_ + "/c.bin") == data_);
}

// A list from standard input, or none at all: a list file that cannot be read is a usage error
// that names it.
TEST_F(GetList, ReadsTheListFromStandardInputAndNamesAMissingList) {
  const std::string list = WriteList(kNamed + "a.bin\n# done\n" + kNamed + "b.bin\n");
  CliProcess process({"get", "--resolver", resolver_->base(), "--dir", dir_, "-i", "-"},
                     {"sh", "-c", "exec \"$0\" \"$@\" <\"" + list + "\""});
  const CliResult result = process.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(ReadWholeFile(dir_ + "/a.bin") == data_);
  EXPECT_TRUE(ReadWholeFile(dir_ + "/b.bin") == data_);

  const std::string missing = folder_ + "/no such list.txt";
  const CliResult none = RunCli({"get", "--resolver", resolver_->base(), "-i", missing});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("cannot read the list of links " + missing), std::string::npos)
      << none.err;
}

// One --limit-rate holds for every file of the list together: four files at a time take about
// their sizes over the rate longer than the same list unlimited.
TEST_F(GetList, OneRateLimitHoldsForEveryFileAtATime) {
  const std::vector<std::string> links = {kNamed + "a.bin", kNamed + "b.bin", kNamed + "c.bin",
                                          kNamed + "d.bin"};
  const auto timed = [&](const std::string& into, const std::string& limit) {
    std::vector<std::string> args = {"get",  "-q",  "--resolver", resolver_->base(),
                                     "--dir", into, "--jobs",     "4"};
    if (!limit.empty()) args.insert(args.end(), {"--limit-rate", limit});
    args.insert(args.end(), links.begin(), links.end());
    const auto start = std::chrono::steady_clock::now();
    const CliResult result = RunCli(args, std::chrono::seconds(30));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(ReadWholeFile(into + "/d.bin") == data_);
    return seconds;
  };
  const double unlimited = timed(dir_ + "/unlimited", "");
  const double limited = timed(dir_ + "/limited", "100k");
  const double expected = 4.0 * static_cast<double>(data_.size()) / (100 * 1024);
  // A busy machine only ever slows a run down: more room above than below.
  EXPECT_GT(limited - unlimited, expected * 0.75);
  EXPECT_LT(limited - unlimited, expected * 1.5);
}

}  // namespace
}  // namespace quorvane::test
