/*
 * Makes a self-signed certificate with the openssl tool and hands it to an nginx fixture that
 * listens with TLS. When openssl fails, the constructor leaves nginx_ null, and the log accessors
 * branch on that. The served file, key, certificate and openssl's log share one folder.
 */
#include "support/untrusted_tls_server.h"

#include <chrono>
#include <filesystem>

#include "support/child_process.h"
#include "support/whole_file.h"

namespace quorvane::test {

UntrustedTlsServer::UntrustedTlsServer(const std::string& fileName, const std::string& content)
    : folder_(MakeTempFolder("quorvane-tls")), tlsPort_(FreeLoopbackPort()) {
  WriteWholeFile(folder_ + "/" + fileName, content);
  ChildProcess openssl =
      ChildProcess::Start({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                           "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                           "-keyout", folder_ + "/key.pem", "-out", folder_ + "/cert.pem"},
                          folder_ + "/openssl.log");
  // Returning here leaves nginx_ null, so ready() is false and ErrorLog() turns to openssl.log.
  if (openssl.Wait(std::chrono::seconds(30)) != 0) return;
  nginx_ = std::make_unique<NginxFixture>(
      folder_, std::vector<std::string>{"listen 127.0.0.1:" + std::to_string(tlsPort_) + " ssl;",
                                        "ssl_certificate " + folder_ + "/cert.pem;",
                                        "ssl_certificate_key " + folder_ + "/key.pem;"});
}

UntrustedTlsServer::~UntrustedTlsServer() {
  // The fixture works in the folder, so it goes first; members are destroyed only after this body,
  // when the folder is already deleted.
  nginx_.reset();
  std::error_code ignored;
  // The error_code overload keeps a failed deletion from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

std::string UntrustedTlsServer::ErrorLog() const {
  if (nginx_ != nullptr) return nginx_->ErrorLog();
  return "openssl made no certificate: " + ReadWholeFile(folder_ + "/openssl.log");
}

std::string UntrustedTlsServer::Url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(tlsPort_) + "/" + path;
}

std::vector<std::string> UntrustedTlsServer::AccessLogLines() const {
  return nginx_ != nullptr ? nginx_->AccessLogLines() : std::vector<std::string>{};
}

}  // namespace quorvane::test
