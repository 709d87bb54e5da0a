#pragma once

#include <chrono>

namespace quorvane {

// How often work that makes a window wait (a request, a transfer, a file's MD5) hands control
// to the routine that keeps the window painted.
inline constexpr auto kWhileWaitingPeriod = std::chrono::milliseconds(50);

}  // namespace quorvane
