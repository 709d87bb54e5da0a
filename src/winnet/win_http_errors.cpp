#include "winnet/win_http_errors.h"

#include <string>

namespace quorvane {

RequestFailure FailureOf(DWORD error) {
  switch (error) {
    case 0:
      return RequestFailure::kNone;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return RequestFailure::kUnsupportedAddress;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return RequestFailure::kHostNotFound;
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return RequestFailure::kCannotConnect;
    case ERROR_WINHTTP_TIMEOUT:
      return RequestFailure::kConnectTimedOut;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
      return RequestFailure::kTlsFailed;
    default:
      return RequestFailure::kReplyBroken;
  }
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
    case RequestFailure::kInsecureRedirect:
    case RequestFailure::kReplyBroken:
      break;
  }
  return "the reply broke off or was not HTTP (WinHTTP error " + std::to_string(error) + ")";
}

}  // namespace quorvane
