#pragma once

#include <windows.h>

#include <winhttp.h>

#include <string>

#include "download/http_request.h"

namespace quorvane {

// Why no reply came, for a WinHTTP error.
[[nodiscard]] RequestFailure FailureOf(DWORD error);
// The error in a line of English.
[[nodiscard]] std::string DescribeError(DWORD error);

}  // namespace quorvane
