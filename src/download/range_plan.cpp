#include "download/range_plan.h"

#include <algorithm>

namespace quorvane {

RangePlan::RangePlan(std::int64_t start, std::int64_t rangeBytes, std::int64_t firstRangeBytes,
                     int connections, bool clampToTotal)
    : rangeBytes_(rangeBytes),
      firstRangeBytes_(firstRangeBytes),
      connections_(connections),
      clampToTotal_(clampToTotal),
      handedOut_(start),
      start_(start) {}

void RangePlan::LearnTotal(std::int64_t total) {
  total_ = total;
  // Nothing past the end is ever asked for again.
  std::erase_if(handedBack_, [total](const ByteRange& range) { return range.first >= total; });
  for (ByteRange& range : handedBack_) range.last = std::min(range.last, total - 1);
}

std::optional<ByteRange> RangePlan::Next(std::int64_t written) {
  if (!handedBack_.empty()) {
    const auto first =
        std::min_element(handedBack_.begin(), handedBack_.end(),
                         [](const ByteRange& a, const ByteRange& b) { return a.first < b.first; });
    const ByteRange range = *first;
    handedBack_.erase(first);
    return range;
  }
  if (!total_) {
    // Until the first reply states the size, only the first range is out.
    if (firstOut_ && handedOut_ != start_) return std::nullopt;
    firstOut_ = true;
    const ByteRange range{handedOut_, handedOut_ + firstRangeBytes_ - 1};
    handedOut_ = range.last + 1;
    return range;
  }
  // One range more than there are connections: a connection whose range came in before the one
  // in front of it goes on with the next instead of standing idle.
  if (handedOut_ >= *total_ || handedOut_ - written >= (connections_ + 1) * rangeBytes_) {
    return std::nullopt;
  }
  ByteRange range{handedOut_, handedOut_ + rangeBytes_ - 1};
  if (clampToTotal_) range.last = std::min(range.last, *total_ - 1);
  handedOut_ = range.last + 1;
  return range;
}

void RangePlan::HandBack(ByteRange range) {
  if (total_) range.last = std::min(range.last, *total_ - 1);
  if (range.first > range.last) return;
  // The last range handed out comes back into the plan itself, so that one connection goes on
  // with whole ranges from where its file ends.
  if (range.last + 1 == handedOut_) {
    handedOut_ = range.first;
    return;
  }
  handedBack_.push_back(range);
}

bool RangePlan::Extend(ByteRange asked, std::int64_t last) {
  if (asked.last + 1 != handedOut_ || (total_ && last >= *total_)) return false;
  handedOut_ = last + 1;
  return true;
}

}  // namespace quorvane
