#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "download/append_file.h"
#include "download/clock.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "text/text.h"

namespace quorvane {

// The range size with several connections. Each range costs its connection one idle round
// trip: at 2 MiB that is 4 % of a range at 2 MB/s over a 40 ms round trip, so a connection the
// server caps stays busy, while the ranges held in memory stay about 2 MiB per connection.
inline constexpr std::int64_t kParallelRangeBytes = std::int64_t{2} * 1024 * 1024;

// One remote file fetched over several connections at once.
struct ParallelDownload {
  // Called once per connection, on the calling thread; nullptr when no more can be made.
  std::function<std::shared_ptr<HttpRequest>()> makeRequest;
  // Read from every connection's thread.
  std::shared_ptr<Clock> clock;
  Text url;
  Text referrer;
  Text targetPath;
  TargetLinks links = TargetLinks::kRefuse;
  int connections = 2;
  std::int64_t rangeBytes = kParallelRangeBytes;
  // The routines run on the calling thread. After each append: the remote file's size and the
  // local file's length.
  std::function<void(std::int64_t totalLength, std::int64_t fileLength)> progress;
  // Once, the first time the server refuses a connection while others still work; the
  // transfer carries on with those.
  std::function<void()> connectionRefused;
  // Asked about every 50 ms; true stops the transfer at once.
  std::function<bool()> stopAsked;
};

// Asks for consecutive ranges on every connection side by side and appends each range only
// once every range before it is in, so that the file is always a prefix of the remote file
// and a later transfer continues from its length alone. Ranges that arrive early wait in
// memory; no connection asks for a range more than `connections` + 1 ranges past the file's
// end.
// Every reply must pass the checks of the one-connection transfer. The first range (at most
// 64 KiB) goes alone, so that the file's size is known before the other connections ask for
// anything; after that a connection the server refuses (503, 429, a refused or broken
// connection, a whole file instead of a range) is given up and its range fetched on another,
// down to the last connection, whose refusal ends the transfer. The outcome has the codes of
// RangeDownloader; a stop is kAborted.
[[nodiscard]] Outcome RunParallelDownload(const ParallelDownload& download);

}  // namespace quorvane
