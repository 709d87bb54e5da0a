/*
 * Refuses a download that the target's volume cannot take, and puts the figures into the refusal.
 * The expected size, the length already there and the bytes of waiting ranges go to JudgeSpace
 * with the volume's figures, and its verdict picks code and text. An unknown size or volume
 * refuses nothing.
 */
#include "download/free_space_check.h"

#include <optional>

#include "download/space_need.h"
#include "download/target_file.h"
#include "download/volume_space.h"
#include "text/code_page.h"

namespace quorvane {

Outcome CheckFreeSpace(const DownloadJob& job, std::int64_t fileLength) {
  // Converted once, on the first call, and kept for later ones.
  static const Text kNeeded = Cp936FromUtf8("\r\n需要 ");
  static const Text kFree = Cp936FromUtf8(" 字节，可用 ");
  static const Text kSize = Cp936FromUtf8("\r\n文件大小 ");
  static const Text kBytes = Cp936FromUtf8(" 字节");
  if (job.expectedSize < 0) {
    return {};
  }
  const std::optional<VolumeSpace> volume = VolumeSpaceOf(job.target);
  if (!volume) {
    return {};
  }
  const SpaceVerdict verdict = JudgeSpace(
      job.expectedSize, fileLength, WaitingRangeBytes(job.connections, job.rangeBytes), *volume);
  if (verdict.code == OutcomeCode::kNone) {
    return {};
  }
  Outcome refused = LocalFileOutcome(verdict.code, job.target);
  refused.neededBytes = verdict.neededBytes;
  refused.freeBytes = verdict.freeBytes;
  // Any refusal other than kNoSpace shows neededBytes as the file's size and leaves out the free
  // space.
  refused.text = verdict.code == OutcomeCode::kNoSpace
                     ? Concat(refused.text, kNeeded, NumberToText(verdict.neededBytes), kFree,
                              NumberToText(verdict.freeBytes), kBytes)
                     : Concat(refused.text, kSize, NumberToText(verdict.neededBytes), kBytes);
  return refused;
}

}  // namespace quorvane
