#pragma once

// The HTTP adapters the commands use: libcurl, or WinHTTP on Windows. Both take the same
// proxy setting and report failures the same way.
#ifdef _WIN32
#include "winnet/win_http_client.h"
#include "winnet/win_http_request.h"
#else
#include "net/curl_http_client.h"
#include "net/curl_http_request.h"
#endif

namespace quorvane {

#ifdef _WIN32
using PageClient = WinHttpClient;
using DownloadRequest = WinHttpRequest;
#else
using PageClient = CurlHttpClient;
using DownloadRequest = CurlHttpRequest;
#endif

}  // namespace quorvane
