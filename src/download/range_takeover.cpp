#include "download/range_takeover.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace quorvane {

namespace {

// A reply's own speed counts once it has run this long; before, its round trip and a new
// connection's slow start would make it look slower than it is.
constexpr std::int64_t kOwnSpeedAfterMs = 1000;

struct Holder {
  RangeSink* sink = nullptr;
  std::int64_t left = 0;
  std::optional<std::int64_t> perSecond;
};

std::optional<std::int64_t> SpeedOf(const TransferState& state, std::size_t index,
                                    std::int64_t nowMs) {
  const TransferState::Underway& underway = state.underway[index];
  if (const std::int64_t ranMs = nowMs - underway.sentMs; ranMs >= kOwnSpeedAfterMs) {
    return underway.sink->Kept() * 1000 / ranMs;
  }
  if (const std::optional<std::int64_t> shown = state.speeds.Of(static_cast<int>(index))) {
    return shown;
  }
  return state.speeds.Typical();
}

// How long `holder` still needs, against `other`; an unknown speed counts as `guess`.
bool NeedsLonger(const Holder& holder, const Holder& other, std::int64_t guess) {
  // Cross-multiplied, so that a connection that brings nothing needs longest.
  const auto own = static_cast<double>(holder.perSecond.value_or(guess));
  const auto others = static_cast<double>(other.perSecond.value_or(guess));
  return static_cast<double>(holder.left) * others > static_cast<double>(other.left) * own;
}

}  // namespace

std::optional<ByteRange> TakeOverRangeEnd(TransferState& state, int index) {
  if (!state.ring || !state.total || state.WindingDown()) return std::nullopt;
  const std::int64_t now = state.transfer.clock->NowMs();
  const std::optional<std::int64_t> typical = state.speeds.Typical();
  std::optional<std::int64_t> helper = state.speeds.Of(index);
  if (!helper) helper = typical;
  const std::int64_t guess = helper.value_or(1);
  Holder slowest;
  for (std::size_t i = 0; i < state.underway.size(); ++i) {
    RangeSink* const sink = state.underway[i].sink.get();
    if (i == static_cast<std::size_t>(index) || !sink || sink->Left() == 0) continue;
    const Holder holder{sink, sink->Left(), SpeedOf(state, i, now)};
    if (!slowest.sink || NeedsLonger(holder, slowest, guess)) slowest = holder;
  }
  if (!slowest.sink) return std::nullopt;
  // Both finish together when each takes a share of what is left in proportion to its speed; a
  // helper of unknown speed is taken to be as fast.
  const auto own = static_cast<double>(slowest.perSecond.value_or(guess));
  const auto others = helper ? static_cast<double>(*helper) : std::max(own, 1.0);
  const auto given = static_cast<std::int64_t>(static_cast<double>(slowest.left) * others /
                                               std::max(own + others, 1.0));
  if (given < state.smallestPiece) return std::nullopt;
  return slowest.sink->GiveUpLast(std::min(given, slowest.left - 1));
}

}  // namespace quorvane
