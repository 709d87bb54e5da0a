/*
 * Carries one request through its chain of redirects and turns the outcome into a PageReply.
 * Exchange checks the address and prepares a RequestHop, then alternates between Carry, which
 * performs a single exchange, and FollowRedirect, which rewrites the hop for the next. A waiting
 * Carry asks KeepWaiting whether to go on; the answer rests on two flags that Exchange reads again
 * once Carry returns. Flags, deadline and callback clock belong to the request under way, so a
 * client serves one request at a time.
 */
#include "fetch/page_client_base.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "fetch/absolute_url.h"
#include "fetch/safe_request_text.h"
#include "vocabulary/keep_painted_period.h"

namespace quorvane {

namespace {

using std::chrono::steady_clock;

Text FirstLine(const Text& text) {
  return text.substr(0, text.find_first_of("\r\n"));
}

Text HeaderName(const Text& line) {
  return ToLowerCase(TrimSpaces(TextLeft(line, FindText(line, ":") - 1)));
}

// The caller's lines, made safe, after the agent unless they name their own.
std::vector<std::string> HeaderLines(const ClientRequest& request) {
  std::vector<std::string> lines = SafeHeaderLines(request.headers);
  const bool ownAgent = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return HeaderName(line) == "user-agent";
  });
  // Only the agent's first line counts: "A/1\r\nX: y" gives "A/1", where blanking the control
  // bytes alone would have kept "X: y" in the value.
  const Text agent = SafeHeaderValue("User-Agent", FirstLine(request.agent));
  if (!agent.empty() && !ownAgent) lines.insert(lines.begin(), "User-Agent: " + agent);
  return lines;
}

PageReply NoReply(OutcomeCode cause, std::string reason) {
  PageReply reply;
  reply.failure = {.cause = cause, .reason = std::move(reason)};
  return reply;
}

}  // namespace

PageClientBase::PageClientBase(OriginReader originOf, std::function<void()> whileWaiting,
                               ProxySetting proxy)
    : originOf_(originOf), whileWaiting_(std::move(whileWaiting)), proxy_(std::move(proxy)) {}

PageReply PageClientBase::Exchange(const ClientRequest& request) {
  // Flags left set by an earlier request would end this one at its first wait.
  abandoned_ = false;
  outOfTime_ = false;
  const std::optional<std::string> url = RequestUrl(request.url);
  if (!url)
    return NoReply(OutcomeCode::kUnsupportedAddress, "the address names no usable host and port");
  if (!originOf_(*url).valid)
    return NoReply(OutcomeCode::kUnsupportedAddress, "the address cannot be used");
  lastCall_ = steady_clock::now();
  deadline_.reset();
  if (request.bounds.timeLimitMs > 0) {
    // The deadline is set once, before the first hop, so redirects share it: with a limit of 5000
    // ms, a first hop that takes 3000 leaves 2000 for all that follow.
    deadline_ = lastCall_ + std::chrono::milliseconds(request.bounds.timeLimitMs);
  }
  RequestHop hop{.url = *url,
                 .verb = request.verb,
                 .headerLines = HeaderLines(request),
                 .withBody = request.body.has_value() || request.verb == "POST",
                 .followsRedirects = !request.noRedirect};
  const Bytes body = request.body.value_or(Bytes());
  for (;;) {
    HopReply reply = Carry(hop, request, body);
    if (abandoned_) return NoReply(OutcomeCode::kAborted, "the request was abandoned");
    if (outOfTime_) {
      return NoReply(OutcomeCode::kTimedOut,
                     Concat("the reply was not complete within ",
                            NumberToText(request.bounds.timeLimitMs), " ms"));
    }
    // A reply beyond its bounds is no reply.
    if (reply.page.failure.cause == OutcomeCode::kReplyTooLarge) {
      return NoReply(OutcomeCode::kReplyTooLarge,
                     Concat("the reply's body is larger than ",
                            NumberToText(request.bounds.maxBodyBytes), " bytes"));
    }
    // A reply cut short keeps what arrived of it; a redirect refused is the answer.
    if (reply.page.failure.cause != OutcomeCode::kNone ||
        FollowRedirect(hop, reply.status, AbsoluteUrl(hop.url, reply.location), originOf_) !=
            RedirectStep::kFollowed) {
      return std::move(reply.page);
    }
  }
}

bool PageClientBase::KeepWaiting() {
  auto now = steady_clock::now();
  if (whileWaiting_ && now - lastCall_ >= kWhileWaitingPeriod) {
    lastCall_ = now;
    whileWaiting_();
    // The callback's own running time counts against the limit, so the clock is read again. The
    // callback may also call Abandon, which is why the flags are tested only after it.
    now = steady_clock::now();
  }
  if (deadline_ && now >= *deadline_) outOfTime_ = true;
  return !abandoned_ && !outOfTime_;
}

}  // namespace quorvane
