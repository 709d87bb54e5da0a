#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {

// The least and the most --limit-rate takes, in bytes per second: below 1 KiB/s a range would
// outlast its time-out; above 1 TiB/s the number means nothing.
inline constexpr std::int64_t kSlowestRate = 1024;
inline constexpr std::int64_t kFastestRate = std::int64_t{1} << 40;

// Bytes per second from a rate as curl and wget write it: a number, whole or with a fraction
// ("1.5"), followed by nothing, or by k, m or g (either case) for 1024, 1024² or 1024³. The
// bytes of a fraction are rounded down. Nothing for other text, or for a rate outside
// kSlowestRate..kFastestRate.
[[nodiscard]] std::optional<std::int64_t> ParseRate(std::string_view text);

}  // namespace quorvane
