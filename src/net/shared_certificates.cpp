#include "net/shared_certificates.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string_view>

namespace quorvane {

namespace {

// The store of the files libcurl would read for `easy`; null when there is none to share. It
// lives as long as the program.
X509_STORE* SharedStore(CURL* easy) {
  static X509_STORE* const store = [easy]() -> X509_STORE* {
    const curl_version_info_data* const info = curl_version_info(CURLVERSION_NOW);
    // A build with several TLS libraries names the ones not in use in brackets.
    if (info == nullptr || info->ssl_version == nullptr ||
        !std::string_view(info->ssl_version).starts_with("OpenSSL/")) {
      return nullptr;
    }
    char* file = nullptr;
    char* path = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &file);
    curl_easy_getinfo(easy, CURLINFO_CAPATH, &path);
    if (file == nullptr && path == nullptr) return nullptr;
    X509_STORE* const made = X509_STORE_new();
    if (made == nullptr) return nullptr;
    if ((file != nullptr && X509_STORE_load_file(made, file) != 1) ||
        (path != nullptr && X509_STORE_load_path(made, path) != 1)) {
      X509_STORE_free(made);
      return nullptr;
    }
    return made;
  }();
  return store;
}

}  // namespace

void ShareCertificateStore(CURL* easy) {
  X509_STORE* const store = SharedStore(easy);
  if (store == nullptr) return;
  // With no file and no folder of its own to read, libcurl's store stays empty until it is
  // replaced by the shared one when the connection's TLS context is made.
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store);
  curl_easy_setopt(
      easy, CURLOPT_SSL_CTX_FUNCTION, +[](CURL* /*easy*/, void* context, void* shared) -> CURLcode {
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(context), static_cast<X509_STORE*>(shared));
        return CURLE_OK;
      });
}

}  // namespace quorvane
