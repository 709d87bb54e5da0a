/*
 * Holds one request and the reply gathered for it, and lets the ready state decide what a caller
 * may read. Open clears the previous reply and moves to opened, the one state in which TakesHeader
 * accepts a header. Status, text, headers and body read as empty until the state is complete,
 * which Fail and FailKeepingReply set themselves. PartialReply is the way to see a reply that is
 * still under way or broke off.
 */
#include "download/request_state.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quorvane {

namespace {

bool EqualsIgnoringCase(const Text& a, const Text& b) {
  return a.size() == b.size() && ToLowerCase(a) == ToLowerCase(b);
}

bool IsHeaderName(const Text& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(),
                                      [](char c) { return c > ' ' && c < 0x7f && c != ':'; });
}

// The length of the range "bytes=F-L" asks for, at most 1 GiB; 0 for anything else.
std::int64_t AskedLength(const Text& range) {
  constexpr std::string_view kPrefix = "bytes=";
  if (range.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
  const char* const end = range.data() + range.size();
  std::int64_t first = 0;
  std::int64_t last = 0;
  auto [afterFirst, firstError] = std::from_chars(range.data() + kPrefix.size(), end, first);
  if (firstError != std::errc() || afterFirst == end || *afterFirst != '-') return 0;
  auto [afterLast, lastError] = std::from_chars(afterFirst + 1, end, last);
  if (lastError != std::errc() || afterLast != end || last < first) return 0;
  constexpr std::int64_t kLargest = std::int64_t{1} << 30;
  // bytes=100-199 gives 199 - 100 + 1 = 100. Comparing before adding the 1 keeps a range from 0 to
  // the largest 64-bit value from overflowing.
  return last - first < kLargest ? last - first + 1 : kLargest;
}

Text JoinedHeader(const std::vector<std::pair<Text, Text>>& headers, const Text& name) {
  Text joined;
  for (const auto& [headerName, value] : headers) {
    if (!EqualsIgnoringCase(headerName, name)) continue;
    joined += joined.empty() ? value : ", " + value;
  }
  return joined;
}

}  // namespace

Text ReplySoFar::Header(const Text& name) const {
  return JoinedHeader(headers, name);
}

Text TrimWhitespace(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return Text(text.substr(first, last - first + 1));
}

void RequestState::Open(const Text& method, const Text& requestUrl) {
  ClearReply();
  requestHeaders.clear();
  url = requestUrl;
  isGet = method == "GET";
  bodyLimit = kBodySlack;
  readyState = kOpened;
}

bool RequestState::TakesHeader(const Text& name) const {
  return readyState == kOpened && IsHeaderName(name);
}

void RequestState::AddHeader(const Text& name, const Text& value) {
  requestHeaders.emplace_back(name, value);
  // bytes=0-1023 sets 1024 + 65536 = 66560. A Range that AskedLength cannot read counts as 0,
  // which leaves the slack alone as the limit.
  if (EqualsIgnoringCase(name, "Range")) bodyLimit = AskedLength(value) + kBodySlack;
}

void RequestState::ClearReply() {
  status = 0;
  statusText.clear();
  responseHeaders.clear();
  body.clear();
  sunkBytes = 0;
  failure = RequestFailure::kNone;
  broken = {};
}

void RequestState::Fail(RequestFailure why) {
  ClearReply();
  failure = why;
  readyState = HttpRequest::kReadyStateComplete;
}

void RequestState::FailKeepingReply(int statusCode) {
  // The parts are moved out first because Fail clears the reply and resets broken; for the same
  // reason broken is assigned only afterwards. Fail also zeroes sunkBytes, so a caller that needs
  // that count must read it before this call. A status code of 0 keeps nothing.
  ReplySoFar kept{statusCode, std::move(statusText), std::move(responseHeaders), std::move(body)};
  Fail(RequestFailure::kReplyBroken);
  if (statusCode != 0) broken = std::move(kept);
}

ReplySoFar RequestState::PartialReply(int statusCode) const {
  // Once the request is complete the argument is ignored, and only a reply kept by
  // FailKeepingReply is returned.
  if (readyState == HttpRequest::kReadyStateComplete) {
    return failure == RequestFailure::kReplyBroken ? broken : ReplySoFar();
  }
  if (readyState != kOpened || statusCode == 0) return {};
  return {statusCode, statusText, responseHeaders, body};
}

void RequestState::BackToIdle() {
  ClearReply();
  readyState = kIdle;
}

int RequestState::Status() const {
  return readyState == HttpRequest::kReadyStateComplete ? status : 0;
}

Text RequestState::StatusText() const {
  return readyState == HttpRequest::kReadyStateComplete ? statusText : Text();
}

void RequestState::TakeResponseBody(Bytes& into) {
  if (readyState != HttpRequest::kReadyStateComplete) {
    into.clear();
    return;
  }
  // The swap leaves the caller's old buffer in body, so its storage can serve the next reply;
  // clearing drops the stale bytes, and a second call yields an empty body.
  into.swap(body);
  body.clear();
}

RequestFailure RequestState::Failure() const {
  return readyState == HttpRequest::kReadyStateComplete ? failure : RequestFailure::kNone;
}

Text RequestState::GetResponseHeader(const Text& name) const {
  if (readyState != HttpRequest::kReadyStateComplete) return {};
  return JoinedHeader(responseHeaders, name);
}

}  // namespace quorvane
