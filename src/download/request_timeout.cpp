/*
 * Works out a request's time limit: 1000 bytes at 100 a second over 4 connections get max(10000,
 * 80000) = 80000 ms.
 */
#include "download/request_timeout.h"

#include <algorithm>

namespace quorvane {

std::int64_t RequestTimeoutMs(std::int64_t bytes, std::int64_t rateLimit, int connections) {
  const std::int64_t ms = bytes * 10;
  if (rateLimit <= 0) return ms;
  return std::max(ms, std::int64_t{2000} * bytes * connections / rateLimit);
}

}  // namespace quorvane
