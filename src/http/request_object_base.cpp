/*
 * Runs one GET at a time as a chain of hops, while a derived class moves the bytes. Send checks
 * the address and hands the first hop to StartHop; ReadyState and WaitForResponse then move it on,
 * and it ends in ReplyArrived, Failed or BrokeOff. ReplyArrived either starts the next hop or
 * marks the request complete, so the caller sees one request however many redirects it took.
 * state_ holds what the caller reads, hop_ the exchange on the wire.
 */
#include "http/request_object_base.h"

#include <charconv>
#include <utility>

#include "fetch/absolute_url.h"
#include "fetch/safe_request_text.h"

namespace quorvane {

RequestObjectBase::RequestObjectBase(OriginReader originOf, std::function<void()> whileWaiting,
                                     ProxySetting proxy, std::shared_ptr<RateLimit> rateLimit)
    : originOf_(originOf), proxy_(std::move(proxy)), rateLimit_(std::move(rateLimit)) {
  // The stored callback keeps this object's address, so the object must stay where it was built.
  if (whileWaiting) {
    // The routine may call back into this object, even abort the request; the hop is moved on
    // before the wait looks at it again.
    waiting_ = PacedWait([this, routine = std::move(whileWaiting)] {
      routine();
      Advance();
    });
  }
}

void RequestObjectBase::Open(const Text& method, const Text& url, bool /*asynchronous*/) {
  // The old hop is left first, so that nothing of its reply lands in the new request's state.
  Stop();
  state_.Open(method, url);
}

void RequestObjectBase::SetRequestHeader(const Text& name, const Text& value) {
  // Send copies the headers into hop_, so a header set while a hop runs could no longer reach it.
  if (UnderWay() || !state_.TakesHeader(name)) return;
  state_.AddHeader(name, SafeHeaderValue(name, TrimWhitespace(value)));
}

void RequestObjectBase::Send() {
  // The ready state stays at opened while a hop runs; UnderWay is what keeps a second Send from
  // starting over.
  if (state_.readyState != RequestState::kOpened || UnderWay()) return;
  state_.ClearReply();
  statusSeen_ = 0;
  const Origin origin = originOf_(state_.url);
  // A library would guess a scheme for an address without one.
  const Text scheme = ToLowerCase(TextLeft(state_.url, 8));
  if (!origin.valid || (origin.scheme != "http" && origin.scheme != "https") ||
      (!scheme.starts_with("http://") && !scheme.starts_with("https://"))) {
    Failed(RequestFailure::kUnsupportedAddress);
    return;
  }
  // Only a method other than GET ends up here: no request could be made.
  if (!state_.isGet) {
    Failed(RequestFailure::kCannotConnect);
    return;
  }
  hop_ = RequestHop{.url = state_.url, .verb = "GET"};
  for (const auto& [name, value] : state_.requestHeaders) {
    hop_.headerLines.push_back(Concat(name, ": ", value));
  }
  StartHop(hop_);
}

int RequestObjectBase::ReadyState() {
  Advance();
  return state_.readyState;
}

void RequestObjectBase::WaitForResponse(int milliseconds) {
  // A reply that is already complete must not cost a wait.
  waiting_.Wait(
      milliseconds, [this] { return UnderWay(); },
      [this](std::chrono::steady_clock::duration wait) { WaitAtMost(wait); });
}

void RequestObjectBase::Abort() {
  Stop();
  state_.BackToIdle();
}

int RequestObjectBase::Status() {
  return state_.Status();
}

Text RequestObjectBase::StatusText() {
  return state_.StatusText();
}

void RequestObjectBase::TakeResponseBody(Bytes& body) {
  state_.TakeResponseBody(body);
}

Text RequestObjectBase::GetResponseHeader(const Text& name) {
  return state_.GetResponseHeader(name);
}

RequestFailure RequestObjectBase::Failure() {
  return state_.Failure();
}

void RequestObjectBase::SetBodySink(std::shared_ptr<ReplyBodySink> sink) {
  state_.sink = std::move(sink);
}

void RequestObjectBase::TakeHeaderLine(std::string_view line) {
  // A text never holds a zero byte; a reply may.
  line = line.substr(0, line.find('\0'));
  // "HTTP/1.1 404 Not Found" has its spaces at 8 and 12, which gives the code 404 and the text
  // "Not Found".
  if (line.starts_with("HTTP/")) {
    state_.responseHeaders.clear();
    statusSeen_ = 0;
    const auto codeStart = line.find(' ');
    const auto reasonStart =
        codeStart == std::string_view::npos ? codeStart : line.find(' ', codeStart + 1);
    state_.statusText = reasonStart == std::string_view::npos
                            ? Text()
                            : TrimWhitespace(line.substr(reasonStart + 1));
    if (codeStart != std::string_view::npos) {
      // Parsing stops at the first character that is no digit; without a number the 0 set above
      // stays.
      std::from_chars(line.data() + codeStart + 1, line.data() + line.size(), statusSeen_);
    }
    return;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    state_.responseHeaders.emplace_back(TrimWhitespace(line.substr(0, colon)),
                                        TrimWhitespace(line.substr(colon + 1)));
  }
}

void RequestObjectBase::ReplyArrived(int status) {
  Text location;
  for (const auto& [name, value] : state_.responseHeaders) {
    // With several Location headers the last one counts.
    if (ToLowerCase(name) == "location") location = value;
  }
  switch (FollowRedirect(hop_, status, AbsoluteUrl(hop_.url, location), originOf_)) {
    case RedirectStep::kFollowed:
      // The redirect's own head and body must go before the next hop starts filling the same
      // state.
      state_.ClearReply();
      statusSeen_ = 0;
      StartHop(hop_);
      return;
    case RedirectStep::kDowngrade:
      Failed(RequestFailure::kInsecureRedirect);
      return;
    case RedirectStep::kNotHttp:
      Failed(RequestFailure::kUnsupportedAddress);
      return;
    case RedirectStep::kFinal:
    // Past the redirect limit, the last redirect is handed over as an ordinary complete reply.
    case RedirectStep::kTooMany:
      break;
  }
  state_.status = status;
  state_.readyState = kReadyStateComplete;
}

ReplySoFar RequestObjectBase::PartialReply() {
  return state_.PartialReply(UnderWay() ? statusSeen_ : 0);
}

void RequestObjectBase::BrokeOff() {
  Stop();
  state_.FailKeepingReply(statusSeen_);
}

void RequestObjectBase::Failed(RequestFailure why) {
  // Send also gets here before any hop has started, so a derived Stop must cope with nothing
  // running.
  Stop();
  state_.Fail(why);
}

}  // namespace quorvane
