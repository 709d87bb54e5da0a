#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "download/content_range.h"

namespace quorvane {

// Which range each connection asks for next. The first range goes alone, so that the file's
// size is known before anyone else asks; after it, ranges follow one another, but none starts
// `aheadRanges` ranges or more past the file's end, so the ranges held stay bounded however
// long one of them is held up. Ranges handed back (by a connection that failed
// or got less than it asked for) go first.
class RangePlan {
 public:
  // `start` is the file's length. With `clampToTotal`, no range reaches past the remote file's
  // end once it is known; without, every range asks for `rangeBytes`, as one connection always
  // has. With `tailRangeBytes` (0: none), once what is left to hand out fits in one range per
  // connection, it goes out in equal shares, none shorter than `tailRangeBytes`, so that long
  // ranges do not leave one connection working alone at the end.
  RangePlan(std::int64_t start, std::int64_t rangeBytes, std::int64_t firstRangeBytes,
            int aheadRanges, int connections, bool clampToTotal, std::int64_t tailRangeBytes = 0);

  // The remote file's size, from the first reply that states it.
  void LearnTotal(std::int64_t total);
  // The next range to ask for while the file holds `written` bytes; none while nothing may be
  // asked for now.
  [[nodiscard]] std::optional<ByteRange> Next(std::int64_t written);
  // A range that was not fetched after all, or its rest.
  void HandBack(ByteRange range);
  // A connection that asked for `asked` got bytes up to `last`, past its range: when nothing
  // was handed out after that range, the bytes are kept and the plan goes on after them.
  // False when they belong to another connection's range and must be dropped.
  [[nodiscard]] bool Extend(ByteRange asked, std::int64_t last);

 private:
  std::int64_t rangeBytes_;
  std::int64_t firstRangeBytes_;
  int aheadRanges_;
  int connections_;
  bool clampToTotal_;
  std::int64_t tailRangeBytes_;
  std::optional<std::int64_t> tailLength_;
  std::optional<std::int64_t> total_;
  // The first byte not yet handed out.
  std::int64_t handedOut_;
  std::int64_t start_;
  bool firstOut_ = false;
  std::vector<ByteRange> handedBack_;
};

}  // namespace quorvane
