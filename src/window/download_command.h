#pragma once

#include <cstdint>
#include <functional>

#include "download/outcome.h"
#include "download/range_downloader.h"
#include "text/local_path.h"
#include "text/text.h"
#include "vocabulary/resolved_file.h"
#include "window/renew_address_command.h"
#include "window/window_operations.h"

namespace quorvane {

// Shows the path (as far as code page 936 can), size, percentage and speed on the download page.
void ShowProgress(WindowOperations& window, const LocalPath& targetPath, std::int64_t totalLength,
                  std::int32_t speedKbPerS, std::int32_t percentage);
// The downloader's progress routine.
void OnProgress(WindowOperations& window, const LocalPath& targetPath, std::int64_t totalLength,
                std::int32_t speedKbPerS, std::int32_t percentage);
// The finished message: the outcome, followed on its next line by the MD5 check when there was
// one (a file that failed it is not called complete), after a line naming the free name the
// download went to when the chosen file was not the start of the remote one.
[[nodiscard]] Text FinishedMessage(const Text& outcome, const Outcome& md5Check,
                                   const LocalPath& chosen, const LocalPath& used);
// After a download went to a free name, the name box holds that name, so that the next click
// continues that file.
void ShowUsedName(WindowOperations& window, const LocalPath& chosen, const LocalPath& used);
// The downloader's finished routine: the outcome text in a message box.
void OnFinished(WindowOperations& window, const Text& url, std::int32_t status,
                const Text& statusMessage, std::int32_t percentage);

// Shows on the download page that a retry is waited for: its cause and the seconds left.
void ShowRetry(WindowOperations& window, const LocalPath& targetPath, const RetryNotice& notice,
               std::int64_t msLeft);

// The download button's first steps: makes the chosen folder when it is missing, and warns when
// nothing has been resolved yet, which ends the click.
[[nodiscard]] bool DownloadAddressReady(WindowOperations& window, const ResolvedFile& resolved);
// The file the download button writes: the name box's name in the folder box's folder.
[[nodiscard]] LocalPath ChosenTargetFile(WindowOperations& window);

// How long a range on its way may still take to arrive once the user has stopped a download: a
// range of 20 KB at a slow 5 KB/s.
inline constexpr std::int64_t kStopGraceMs = 5000;

// The download button: downloads the last resolved file into the chosen folder, blocking until
// the transfer has ended, retrying failures that may pass. A complete file is then checked
// against the MD5 the resolving service stated, when it stated one; the outcome box says the
// result on a second line. `whileWaiting` is called now and then during a pause before a retry
// and during that check, so that the window stays painted; it may Abort the downloader.
// `stopAsked` is asked before every wait: once it holds, the range on its way has kStopGraceMs
// to arrive and no other is asked for. An address that stops working is renewed through
// `renewAddress` where there is one.
void DownloadCommand(WindowOperations& window, const ResolvedFile& resolved,
                     RangeDownloader& downloader, const std::function<void()>& whileWaiting = {},
                     const std::function<bool()>& stopAsked = {},
                     const RenewAddress& renewAddress = {});

}  // namespace quorvane
