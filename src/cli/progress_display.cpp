#include "cli/progress_display.h"

#include <filesystem>
#include <system_error>

#include "cli/console.h"
#include "cli/progress_line.h"
#include "text/text.h"

namespace quorvane {

namespace {

// Ranges may arrive thousands of times a second; a terminal needs far fewer redraws.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* terminal, std::string targetPathUtf8, bool wanted)
    : terminal_(terminal),
      targetPath_(std::move(targetPathUtf8)),
      enabled_(wanted && IsTerminal(terminal)),
      start_(std::chrono::steady_clock::now()),
      lengthAtStart_(enabled_ ? FileLength() : 0) {}

void ProgressDisplay::Update(std::int64_t bytesDone, std::int64_t totalLength) {
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - lastDraw_ < kRedrawInterval && bytesDone < totalLength) {
    return;
  }
  lastDraw_ = now;
  drawn_ = true;
  const std::int64_t done = bytesDone;
  const std::int32_t percentage =
      totalLength <= 0
          ? 0
          : TruncateToInteger(static_cast<double>(done) * 100.0 / static_cast<double>(totalLength));
  const auto elapsedMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
  speed_.Add(elapsedMs, done);
  const ProgressFigures figures{
      done, totalLength, percentage, speed_.PerSecond(elapsedMs),
      EstimateSecondsLeft(totalLength - done, done - lengthAtStart_, elapsedMs)};
  RedrawLine(terminal_, FormatProgressLine(figures));
}

void ProgressDisplay::Finish() {
  if (drawn_) {
    WriteText(terminal_, "\n");
    drawn_ = false;
  }
}

std::int64_t ProgressDisplay::FileLength() const {
  // From UTF-8 explicitly: a narrow path is in the ANSI code page on Windows.
  std::error_code error;
  const auto length =
      std::filesystem::file_size(std::u8string(targetPath_.begin(), targetPath_.end()), error);
  return error ? 0 : static_cast<std::int64_t>(length);
}

}  // namespace quorvane
