// The peer that shows what libcurl alone costs per range: the same ranged GETs the downloader
// sends, one after another on one kept-alive connection through curl_easy_perform, each body
// thrown away. For bench/run-download-bench:
//
//   libcurl_range_loop URL TOTAL_BYTES CHUNK_KB
//
// Output, one line: ranges, seconds, ranges/s.

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::size_t Discard(char* /*data*/, std::size_t size, std::size_t count, void* /*self*/) {
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s URL TOTAL_BYTES CHUNK_KB\n", argv[0]);
    return 2;
  }
  const std::int64_t total = std::atoll(argv[2]);
  const std::int64_t chunk = std::atoll(argv[3]) * 1024;
  if (total <= 0 || chunk <= 0 || curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 2;
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  for (const char* line :
       {"Referer;", "Accept: */*", "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)",
        "Content-Type: application/octet-stream", "Pragma: no-cache", "Cache-Control: no-cache"}) {
    headers = curl_slist_append(headers, line);
  }
  curl_easy_setopt(easy, CURLOPT_URL, argv[1]);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);

  std::int64_t ranges = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::int64_t first = 0; first < total; first += chunk, ++ranges) {
    const std::string range = std::to_string(first) + "-" + std::to_string(first + chunk - 1);
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    long status = 0;
    if (curl_easy_perform(easy) != CURLE_OK ||
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 206) {
      std::fprintf(stderr, "libcurl_range_loop: range %s failed (status %ld)\n", range.c_str(),
                   status);
      return 1;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ranges=%lld seconds=%.3f ranges_per_s=%.0f\n", static_cast<long long>(ranges),
              seconds, static_cast<double>(ranges) / seconds);
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  curl_global_cleanup();
  return 0;
}
