#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "download/recent_speed.h"

namespace quorvane {

// The one progress line of a download, redrawn in place when `terminal` is a terminal and the
// line is `wanted`. Elsewhere it stays silent, so that scripts and logs get only the outcome.
class ProgressDisplay {
 public:
  ProgressDisplay(std::FILE* terminal, bool wanted);

  // The file the download continues holds `length` bytes, which the time left leaves out.
  void Started(std::int64_t length);
  // The file holds `bytesDone` of `totalLength` bytes.
  void Update(std::int64_t bytesDone, std::int64_t totalLength);
  // Ends the progress line, so that the outcome or a notice gets a line of its own; the next
  // update starts a new one.
  void Finish();

 private:
  std::FILE* terminal_;
  bool enabled_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  std::int64_t lengthAtStart_ = 0;
  // In kilobytes of 1000 bytes, as curl tells its speed.
  RecentSpeed speed_{1000};
};

}  // namespace quorvane
