#include "fetch/page_client_base.h"

#include "fetch/safe_request_text.h"

namespace quorvane {

namespace {

bool IsHostName(const Text& host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

Text FirstLine(const Text& text) {
  int end = TextLength(text) + 1;
  for (const char* lineBreak : {"\r", "\n"}) {
    const int at = FindText(text, lineBreak);
    if (at != -1 && at < end) end = at;
  }
  return TextLeft(text, end - 1);
}

}  // namespace

std::string PageClientState::TimeLimitFailure() const {
  return Concat("the reply was not complete within ", NumberToText(flags.bounds.timeLimitMs),
                " ms");
}

std::string PageClientState::SizeLimitFailure() const {
  return Concat("the reply's body is larger than ", NumberToText(flags.bounds.maxBodyBytes),
                " bytes");
}

bool PageClientBase::Connect(const Text& host, int port) {
  PageClientState& s = page_;
  if (!s.sessionOpen) return false;
  if (!IsHostName(host) || port < 0 || port > 65535) {
    return Refuse("the address names no usable host and port");
  }
  s.connected = true;
  s.host = host;
  s.port = port;
  return true;
}

bool PageClientBase::OpenRequest(const Text& verb, const Text& path, const RequestFlags& flags) {
  PageClientState& s = page_;
  if (!s.connected) return false;
  // Port 0 stands for the scheme's own port.
  const std::string url =
      Concat(flags.secure ? "https://" : "http://", s.host,
             s.port == 0 ? Text{} : Concat(":", NumberToText(s.port)), EncodeRequestUrl(path));
  if (!originOf_(url).valid) return Refuse("the address cannot be used");
  s.requestOpen = true;
  s.url = url;
  s.verb = verb;
  s.flags = flags;
  return true;
}

void PageClientBase::QueryRawHeaders(Text& block, int bufferSize) {
  const std::string& headers = page_.replyHeaders;
  if (headers.empty()) return;
  // The block is handed over as a zero-terminated text: it ends at its first zero byte.
  const Text handedOver = headers.substr(0, headers.find('\0'));
  if (TextLength(handedOver) + 1 <= bufferSize) block = handedOver;
}

void PageClientBase::CloseRequest() {
  page_.requestOpen = false;
  page_.url.clear();
  page_.replyHeaders.clear();
}

void PageClientBase::CloseConnection() {
  CloseRequest();
  page_.connected = false;
}

std::string PageClientBase::FailureReason() const {
  return page_.failure;
}

bool PageClientBase::FailedInTheNetwork() const {
  return page_.networkFailure;
}

void PageClientBase::Abandon() {
  page_.abandoned = true;
}

void PageClientBase::OpenSession(const Text& agent) {
  page_.failure.clear();
  page_.networkFailure = false;
  page_.agent = SafeHeaderValue("User-Agent", FirstLine(agent));
  page_.sessionOpen = true;
}

bool PageClientBase::Refuse(const char* reason) {
  page_.failure = reason;
  page_.networkFailure = false;
  return false;
}

void PageClientBase::CloseSession() {
  CloseConnection();
  page_.sessionOpen = false;
}

}  // namespace quorvane
