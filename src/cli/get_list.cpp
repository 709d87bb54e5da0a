#include "cli/get_list.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/interrupt.h"
#include "cli/json_summary.h"
#include "cli/messages.h"
#include "cli/terminal_text.h"
#include "download/steady_clock.h"

namespace quorvane {

namespace {

// A link the user stopped before it began.
LinkEnd NotBegun(const std::string& link, const GetOptions& options) {
  const Outcome stopped = MakeOutcome(OutcomeCode::kAborted);
  LinkEnd end{ExitCodeFor(stopped.code), {}, {OutcomeMessage(stopped)}, {}};
  if (options.json) {
    const ResolvedFile none;
    end.json = GetJson({link, none, {}, OutcomeCodeName(stopped.code)});
  }
  return end;
}

// One line on stderr, for the file or, where none was written, the link; quiet leaves out the
// links that ended well.
void Tell(const LinkEnd& end, const std::string& link, const CommonOptions& common) {
  if (!end.json.empty()) {
    WriteText(stdout, end.json + "\n");
    std::fflush(stdout);
  }
  if (end.exitCode == kExitSuccess && common.quiet) return;
  std::string line = end.file.empty() ? link : end.file;
  for (std::size_t i = 0; i < end.report.size(); ++i) {
    line += (i == 0 ? ": " : "; ") + end.report[i];
  }
  PrintMessage(stderr, line);
}

}  // namespace

int RunGetList(const std::vector<ListedLink>& links, const GetOptions& options,
               const CommonOptions& common) {
  CatchInterrupt();
  AmongOthers others;
  others.jobs =
      std::clamp(options.jobs, 1, static_cast<int>(std::max<std::size_t>(links.size(), 1)));
  if (options.limitRate > 0) {
    others.limit = std::make_shared<RateLimit>(options.limitRate, std::make_shared<SteadyClock>());
  }
  PathClaims claims;
  std::vector<LinkEnd> ends(links.size());
  std::atomic<std::size_t> next = 0;
  std::mutex telling;
  const auto work = [&] {
    for (std::size_t i = next++; i < links.size(); i = next++) {
      const std::string& link = links[i].link;
      ends[i] = InterruptRequested() ? NotBegun(link, options)
                                     : GetLink(link, options, common, &others, &claims);
      const std::lock_guard lock(telling);
      Tell(ends[i], link, common);
    }
  };
  // The calling thread is one of the workers.
  std::vector<std::thread> threads;
  for (int i = 1; i < others.jobs; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      // The system has no thread left to give: fewer files at a time.
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();

  int exitCode = kExitSuccess;
  std::size_t failed = 0;
  for (const LinkEnd& end : ends) {
    if (end.exitCode == kExitSuccess) continue;
    if (failed++ == 0) exitCode = end.exitCode;
  }
  if (failed > 0) {
    PrintMessage(stderr, FormatMessage(_("%zu of %zu links failed"), failed, links.size()));
  }
  return exitCode;
}

}  // namespace quorvane
