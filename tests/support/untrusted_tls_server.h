#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/nginx_fixture.h"

namespace quorvane::test {

// nginx speaking TLS on a free loopback port with a certificate made for the occasion: it names
// 127.0.0.1 rightly, but nobody the system trusts signed it. It serves one file from its own
// temporary folder, which goes with it.
class UntrustedTlsServer {
 public:
  UntrustedTlsServer(const std::string& fileName, const std::string& content);
  UntrustedTlsServer(const UntrustedTlsServer&) = delete;
  UntrustedTlsServer& operator=(const UntrustedTlsServer&) = delete;
  ~UntrustedTlsServer();

  // False when the certificate could not be made or nginx not started; the log says why.
  [[nodiscard]] bool ready() const { return nginx_ != nullptr && nginx_->ready(); }
  [[nodiscard]] std::string ErrorLog() const;
  // "https://127.0.0.1:PORT/" followed by `path`.
  [[nodiscard]] std::string Url(const std::string& path) const;
  // The served folder, where a test may also put what it fetched.
  [[nodiscard]] const std::string& folder() const { return folder_; }
  [[nodiscard]] std::vector<std::string> AccessLogLines() const;

 private:
  std::string folder_;
  int tlsPort_ = -1;
  std::unique_ptr<NginxFixture> nginx_;
};

}  // namespace quorvane::test
