/*
 * Turns byte counts into a line redrawn on the terminal. Each draw works out the percentage, feeds
 * the speed meter and formats the figures, with time measured from the last Started, or from
 * construction before that. Bytes present at Started count towards the percentage but not towards
 * the average behind the time left.
 */
#include "cli/progress_display.h"

#include "cli/console.h"
#include "cli/progress_line.h"
#include "text/text.h"

namespace quorvane {

namespace {

// Ranges may arrive thousands of times a second; a terminal needs far fewer redraws.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* terminal, bool wanted)
    : terminal_(terminal),
      enabled_(wanted && IsTerminal(terminal)),
      start_(std::chrono::steady_clock::now()) {}

void ProgressDisplay::Started(std::int64_t length) {
  start_ = std::chrono::steady_clock::now();
  lengthAtStart_ = length;
}

void ProgressDisplay::Update(std::int64_t bytesDone, std::int64_t totalLength) {
  if (!enabled_) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // The first draw and any update that reaches the full length skip the throttle, so the line does
  // not stay just short of 100%.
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
    // Once cleared, the next Update draws at once and a repeated Finish prints no second newline.
    drawn_ = false;
  }
}

}  // namespace quorvane
