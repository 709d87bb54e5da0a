#include "download/range_plan.h"

#include <algorithm>

namespace quorvane {

RangePlan::RangePlan(std::int64_t start, std::int64_t rangeBytes, std::int64_t firstRangeBytes,
                     int aheadRanges, int connections, bool clampToTotal,
                     std::int64_t tailRangeBytes)
    : rangeBytes_(rangeBytes),
      firstRangeBytes_(firstRangeBytes),
      aheadRanges_(aheadRanges),
      connections_(connections),
      clampToTotal_(clampToTotal),
      tailRangeBytes_(tailRangeBytes),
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
  if (handedOut_ >= *total_ || handedOut_ - written >= aheadRanges_ * rangeBytes_) {
    return std::nullopt;
  }
  std::int64_t length = rangeBytes_;
  if (tailRangeBytes_ > 0) {
    // Once what is left fits in one range per connection, it is split evenly, so that
    // connections that started together end together.
    const std::int64_t left = *total_ - handedOut_;
    if (!tailLength_ && left <= connections_ * rangeBytes_) {
      tailLength_ = std::clamp((left + connections_ - 1) / connections_,
                               std::min(tailRangeBytes_, rangeBytes_), rangeBytes_);
    }
    length = tailLength_.value_or(rangeBytes_);
  }
  ByteRange range{handedOut_, handedOut_ + length - 1};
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
