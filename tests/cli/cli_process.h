#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/whole_file.h"

namespace quorvane::test {

struct CliResult {
  // The exit status, or 128 + the signal that ended the process; -1 when it did not end in time.
  int exitCode = -1;
  std::string out;
  std::string err;
};

// The real quorvane-cli, started with its stdout and stderr captured in files; stopped by its
// pid when this object goes.
class CliProcess {
 public:
  // `wrapper`: a program that runs quorvane-cli for the test, given before it.
  explicit CliProcess(const std::vector<std::string>& args,
                      const std::vector<std::string>& wrapper = {});
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  void Signal(int signalNumber) const { process_.Signal(signalNumber); }
  [[nodiscard]] bool Running() { return process_.Running(); }
  [[nodiscard]] CliResult Wait(std::chrono::milliseconds limit = std::chrono::seconds(60));

 private:
  std::string folder_;
  ChildProcess process_;
};

// Runs quorvane-cli to its end.
[[nodiscard]] CliResult RunCli(const std::vector<std::string>& args,
                               std::chrono::milliseconds limit = std::chrono::seconds(60));
// The same with `environment` ("NAME=value"...) added, e.g. a locale.
[[nodiscard]] CliResult RunCliWith(const std::vector<std::string>& environment,
                                   const std::vector<std::string>& args);
// The same with stdout and stderr on a pseudo-terminal, whose output lands in `out`.
[[nodiscard]] CliResult RunCliOnTerminal(const std::vector<std::string>& args);
// The same with only stderr on the pseudo-terminal, and stdout thrown away.
[[nodiscard]] CliResult RunCliWithStderrOnTerminal(const std::vector<std::string>& args);

// A folder for LOCPATH that holds the locale `name` ("zh_CN.UTF-8", "zh_CN.GBK"), made with
// localedef at the first call in this process and removed at its end: the machine's own locales
// are neither needed nor changed. Empty when localedef failed.
[[nodiscard]] std::string TestLocales(const std::string& name);

// -1 when there is no such file.
[[nodiscard]] long long FileSize(const std::string& path);
// Bytes in which every range differs, so a range written twice or out of place shows.
[[nodiscard]] std::string Pattern(std::size_t size);

}  // namespace quorvane::test
