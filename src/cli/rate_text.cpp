/*
 * Reads a rate in integer arithmetic: the suffix picks a multiplier, then the whole part and the
 * fraction are scaled separately and added. Limits are checked before each step that could
 * overflow, and the final sum is checked again.
 */
#include "cli/rate_text.h"

#include <cctype>

namespace quorvane {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::int64_t Multiplier(char suffix) {
  switch (std::tolower(static_cast<unsigned char>(suffix))) {
    case 'k':
      return std::int64_t{1} << 10;
    case 'm':
      return std::int64_t{1} << 20;
    case 'g':
      return std::int64_t{1} << 30;
    default:
      // Zero marks an unknown suffix; ParseRate rejects it before it would divide by the
      // multiplier.
      return 0;
  }
}

}  // namespace

std::optional<std::int64_t> ParseRate(std::string_view text) {
  std::int64_t multiplier = 1;
  if (!text.empty() && !IsDigit(text.back())) {
    multiplier = Multiplier(text.back());
    if (multiplier == 0) return std::nullopt;
    text.remove_suffix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
  // Digits past the ninth add less than a byte and a half, even to a g: they are read, not
  // counted, so that the arithmetic cannot overflow.
  constexpr std::int64_t kFractionScale = 1'000'000'000;
  std::int64_t wholeValue = 0;
  for (const char c : whole) {
    if (!IsDigit(c)) return std::nullopt;
    wholeValue = wholeValue * 10 + (c - '0');
    // Checking after each digit keeps the value small enough for the next multiplication by ten,
    // however long the text is.
    if (wholeValue > kFastestRate) return std::nullopt;
  }
  std::int64_t fractionValue = 0;
  std::int64_t scale = 1;
  for (const char c : fraction) {
    if (!IsDigit(c)) return std::nullopt;
    if (scale < kFractionScale) {
      fractionValue = fractionValue * 10 + (c - '0');
      scale *= 10;
    }
  }
  if (wholeValue > kFastestRate / multiplier) return std::nullopt;
  // "1.5k" gives 1 * 1024 + 5 * 1024 / 10 = 1536. The fraction has at most nine digits, so its
  // product with 2^30 still fits in 64 bits.
  const std::int64_t bytes = wholeValue * multiplier + fractionValue * multiplier / scale;
  if (bytes < kSlowestRate || bytes > kFastestRate) return std::nullopt;
  return bytes;
}

}  // namespace quorvane
