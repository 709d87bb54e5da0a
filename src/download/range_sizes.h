#pragma once

#include <cstdint>

namespace quorvane {

// How long the ranges a download asks for are: one owner for every front end's choice.

// What a freshly initialised downloader asks for until it is told otherwise.
inline constexpr std::int32_t kInitialChunkBytes = 10240;
// The download button's ranges over one connection.
inline constexpr int kWindowChunkKilobytes = 20;
// The most a chunk size in kilobytes can say; the command line's ranges over one connection,
// so that a line's latency, and every reconnect of a bad one, costs less.
inline constexpr int kLargestChunkKilobytes = 255;

// A chunk size as the user says it, in kilobytes: 0 means 4.
[[nodiscard]] constexpr std::int64_t ChunkBytes(int kilobytes) {
  return std::int64_t{kilobytes == 0 ? 4 : kilobytes} * 1024;
}

// The range size with several connections. Each range costs its connection one idle round
// trip: at 2 MiB that is 4 % of a range at 2 MB/s over a 40 ms round trip, so a connection the
// server caps stays busy, while the ranges held in memory stay about 2 MiB per connection.
inline constexpr std::int64_t kParallelRangeBytes = std::int64_t{2} * 1024 * 1024;
// The range size with several connections when the ranges wait in a store rather than in
// memory: an idle round trip in 8 MiB is 1 % of a range at 2 MB/s over 40 ms, and the store,
// not memory, pays for the length.
inline constexpr std::int64_t kStoredRangeBytes = std::int64_t{8} * 1024 * 1024;
// The first range with several connections only has to bring the file's size, while every other
// connection waits for it: a short one.
inline constexpr std::int64_t kFirstParallelRangeBytes = std::int64_t{64} * 1024;

}  // namespace quorvane
