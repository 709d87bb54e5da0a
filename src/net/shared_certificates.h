#pragma once

#include <curl/curl.h>

namespace quorvane {

// Makes `easy` verify servers against one store of the system's trusted certificates, read
// once for the whole program. libcurl would read the whole bundle into a store of its own for
// every multi handle, some 40 ms of work that a download over several connections pays once
// per connection. Where libcurl's TLS is not OpenSSL, or the bundle cannot be read, `easy` is
// left to read its own.
void ShareCertificateStore(CURL* easy);

}  // namespace quorvane
