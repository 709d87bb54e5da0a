/*
 * Sorts WinHTTP error numbers into the program's own request failures and words them in English.
 * Both functions use the same table, so the failure and its text agree for a given number.
 */
#include "winnet/win_http_errors.h"

#include <string>

namespace quorvane {

namespace {

// The errors that name a cause of their own; every other one is a broken reply.
struct Cause {
  DWORD error;
  RequestFailure failure;
};
// Zero has a row so that success is not taken for a broken reply. WinHTTP has one time-out error
// for all stages, so a reply that stalls midway is also reported as kConnectTimedOut.
constexpr Cause kCauses[] = {
    {0, RequestFailure::kNone},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, RequestFailure::kUnsupportedAddress},
    {ERROR_WINHTTP_INVALID_URL, RequestFailure::kUnsupportedAddress},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, RequestFailure::kHostNotFound},
    {ERROR_WINHTTP_CANNOT_CONNECT, RequestFailure::kCannotConnect},
    {ERROR_WINHTTP_TIMEOUT, RequestFailure::kConnectTimedOut},
    {ERROR_WINHTTP_SECURE_FAILURE, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_INVALID_CA, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CERT_REV_FAILED, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_INVALID_CERT, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CERT_REVOKED, RequestFailure::kTlsFailed},
    {ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE, RequestFailure::kTlsFailed},
};

}  // namespace

// For example, ERROR_WINHTTP_CONNECTION_ERROR, which RunExchange sets when a body is shorter than
// announced, has no row and so gives kReplyBroken.
RequestFailure FailureOf(DWORD error) {
  for (const Cause& cause : kCauses) {
    if (cause.error == error) return cause.failure;
  }
  return RequestFailure::kReplyBroken;
}

std::string DescribeError(DWORD error) {
  switch (FailureOf(error)) {
    case RequestFailure::kNone:
      return {};
    case RequestFailure::kUnsupportedAddress:
      return "the address is not an http or https address";
    case RequestFailure::kHostNotFound:
      return "the host name could not be resolved";
    case RequestFailure::kCannotConnect:
      return "the server could not be reached";
    case RequestFailure::kConnectTimedOut:
      return "the server did not answer in time";
    case RequestFailure::kTlsFailed:
      return "the secure connection could not be made or verified";
    // No row of the table leads to kInsecureRedirect; it is listed because the switch has no
    // default, which lets a compiler warn when a new failure is left out.
    case RequestFailure::kInsecureRedirect:
    case RequestFailure::kReplyBroken:
      break;
  }
  // The number is kept in this text because many different errors end here and nothing else would
  // tell them apart.
  return "the reply broke off or was not HTTP (WinHTTP error " + std::to_string(error) + ")";
}

}  // namespace quorvane
