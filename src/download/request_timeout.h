#pragma once

#include <cstdint>

namespace quorvane {

// How long one request for `bytes` bytes may take before it is given up: 10 ms a byte (under
// 100 bytes a second it is not worth waiting for), or, under `rateLimit` bytes a second (0:
// none) shared by `connections`, twice what its share of the rate needs, whichever is longer.
[[nodiscard]] std::int64_t RequestTimeoutMs(std::int64_t bytes, std::int64_t rateLimit,
                                            int connections);

}  // namespace quorvane
