#include "download/in_order_writer.h"

#include <utility>

namespace quorvane {

void InOrderWriter::Hold(std::int64_t first, Bytes bytes) {
  if (bytes.empty() || first < length_) return;
  held_.emplace(first, std::move(bytes));
}

InOrderWriter::Step InOrderWriter::AppendNext() {
  const auto next = held_.find(length_);
  if (failed_ || next == held_.end()) return Step::kNothing;
  Bytes piece = std::move(next->second);
  held_.erase(next);
  if (!file_.Append(piece)) {
    failed_ = true;
    return Step::kFailed;
  }
  length_ += static_cast<std::int64_t>(piece.size());
  piece.clear();
  spares_.push_back(std::move(piece));
  return Step::kAppended;
}

Bytes InOrderWriter::SpareStorage() {
  if (spares_.empty()) return {};
  Bytes spare = std::move(spares_.back());
  spares_.pop_back();
  return spare;
}

}  // namespace quorvane
