/*
 * Runs a real nginx as a child process for the life of one object and reads back the logs it
 * leaves in the work folder. The constructor returns only once the port accepts connections or its
 * attempts are used up, so ready() must be checked before Url() is of use.
 */
#include "support/nginx_fixture.h"

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/whole_file.h"

namespace quorvane::test {

NginxFixture::NginxFixture(const std::string& rootDir, const std::vector<std::string>& extraConfig)
    : workDir_(MakeTempFolder("quorvane-nginx")) {
  if (workDir_.empty()) return;
  // Another process may take the free port before nginx binds it; try a few ports.
  for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {std::string(QUORVANE_TEST_SUPPORT_DIR) + "/start-nginx",
                                     "--foreground", rootDir, std::to_string(port_), workDir_};
    argv.insert(argv.end(), extraConfig.begin(), extraConfig.end());
    nginx_ = ChildProcess::Start(argv, workDir_ + "/start.log");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop also ends when the child exits, for instance because its port was taken, so the
    // next attempt need not wait out the ten seconds.
    while (nginx_.Running() && std::chrono::steady_clock::now() < deadline && !ready_) {
      ready_ = WaitForLoopbackPort(port_, std::chrono::milliseconds(100));
    }
  }
}

NginxFixture::~NginxFixture() {
  // Stopped before the folder is removed, since nginx keeps its logs there.
  nginx_.Stop();
  if (!workDir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(workDir_, ignored);
  }
}

std::string NginxFixture::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

std::vector<std::string> NginxFixture::AccessLogLines(std::size_t atLeast) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // The log is read from its start each round, so the lines are collected afresh and none is
    // counted twice.
    std::vector<std::string> lines;
    std::istringstream log(ReadWholeFile(workDir_ + "/access.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    if (lines.size() >= atLeast || std::chrono::steady_clock::now() >= deadline) return lines;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string NginxFixture::ErrorLog() const {
  return ReadWholeFile(workDir_ + "/start.log") + ReadWholeFile(workDir_ + "/error.log");
}

}  // namespace quorvane::test
