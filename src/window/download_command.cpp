/*
 * Carries a click on the download button through the folder and address checks, the downloader's
 * setup and its blocking start, and words the progress, retry and finished texts. While Start
 * runs, the downloader calls back into routines that write these texts to the window. Every
 * setting is therefore handed over before Start. Afterwards the name box takes over the name
 * really used, if that differs from the chosen one.
 */
#include "window/download_command.h"

#include <utility>

#include "download/create_folder.h"
#include "download/outcome.h"
#include "download/range_sizes.h"
#include "download/space_need.h"
#include "text/code_page.h"
#include "text/folder_path.h"
#include "text/local_path.h"
#include "text/numbered_name.h"
#include "window/control.h"

namespace quorvane {

// Builds the message from the inside out: the outcome first, then the MD5 line below it, and last
// the line about the other name, which is put in front.
Text FinishedMessage(const Text& outcome, const Outcome& md5Check, const LocalPath& chosen,
                     const LocalPath& used) {
  static const Text kNotTheShare = Cp936FromUtf8("文件已全部收到，但它不是分享的那个文件！");
  static const Text kSavedAs =
      Cp936FromUtf8("本地已有同名文件，但它不是这个文件的开头部分，未作改动；已另存为：");
  Text message = outcome;
  // Replaces the outcome instead of adding to it, because a transfer that ended well would
  // otherwise be reported as a success above the failed check.
  if (md5Check.code == OutcomeCode::kMd5Mismatch) {
    message = kNotTheShare;
  }
  if (md5Check.code != OutcomeCode::kNone) {
    message = Concat(message, "\r\n", md5Check.text);
  }
  // Compares the UTF-8 paths, since two different names can look the same in code page 936 once
  // characters it lacks are replaced.
  if (used.utf8 != chosen.utf8) {
    message = Concat(kSavedAs, Cp936FromUtf8(FileNameOf(used.utf8)), "\r\n", message);
  }
  return message;
}

// Leaves the name box untouched when the chosen file was used. The name is written as Unicode, so
// characters outside code page 936 are kept for the next click.
void ShowUsedName(WindowOperations& window, const LocalPath& chosen, const LocalPath& used) {
  if (used.utf8 != chosen.utf8) {
    window.SetUnicodeText(Control::编辑框_名称, FileNameOf(used.utf8));
  }
}

void ShowProgress(WindowOperations& window, const LocalPath& targetPath, std::int64_t totalLength,
                  std::int32_t speedKbPerS, std::int32_t percentage) {
  // Each label after the first begins with the unit of the value before it, so labels and values
  // must stay in this order.
  static const Text kSize = Cp936FromUtf8("\r\n文件尺寸：");
  static const Text kProgress = Cp936FromUtf8("Bit\r\n下载进度：");
  static const Text kSpeed = Cp936FromUtf8("%\r\n下载速度：");
  window.SetProgressPosition(Control::进度条1, percentage);
  window.SetText(Control::透明标签1,
                 Concat(Cp936FromUtf8(targetPath.utf8), kSize, NumberToText(totalLength), kProgress,
                        NumberToText(percentage), kSpeed, NumberToText(speedKbPerS), " KB/S"));
}

void ShowRetry(WindowOperations& window, const LocalPath& targetPath, const RetryNotice& notice,
               std::int64_t msLeft) {
  static const Text kFailed = Cp936FromUtf8("\r\n下载出错：");
  static const Text kAtOnce = Cp936FromUtf8("\r\n立即重试（第 ");
  static const Text kSecondsLeft = Cp936FromUtf8(" 秒后重试（第 ");
  static const Text kOf = Cp936FromUtf8(" 次，共 ");
  static const Text kTimes = Cp936FromUtf8(" 次）");
  // Rounds up to whole seconds, so a wait still running never shows 0: 1 ms left shows 1 and 2001
  // ms shows 3. At zero or below the text says that the retry comes at once.
  const Text when = msLeft <= 0
                        ? kAtOnce
                        : Concat(Text("\r\n"), NumberToText((msLeft + 999) / 1000), kSecondsLeft);
  window.SetText(Control::透明标签1,
                 Concat(Cp936FromUtf8(targetPath.utf8), kFailed, notice.cause.text, when,
                        NumberToText(notice.inRow), kOf, NumberToText(notice.retries), kTimes));
}

void OnProgress(WindowOperations& window, const LocalPath& targetPath, std::int64_t totalLength,
                std::int32_t speedKbPerS, std::int32_t percentage) {
  ShowProgress(window, targetPath, totalLength, speedKbPerS, percentage);
}

// The unnamed parameters are there to fit the downloader's finished routine; only the message is
// shown.
void OnFinished(WindowOperations& window, const Text& /*url*/, std::int32_t /*status*/,
                const Text& statusMessage, std::int32_t /*percentage*/) {
  window.MessageBox(statusMessage, WindowOperations::kOkButton);
}

bool DownloadAddressReady(WindowOperations& window, const ResolvedFile& resolved) {
  static const Text kNoAddress = Cp936FromUtf8("下载地址不正确，请检查地址是否已经解析！");
  static const Text kReminder = Cp936FromUtf8("友情提醒：");

  // Comes before the address check, so the folder is asked for even when the click then ends with
  // the warning.
  CreateFolderWhenMissing(LocalPath{window.GetUnicodeText(Control::编辑框_路径)});
  if (resolved.downloadAddress.empty()) {
    window.MessageBoxWithTitle(kNoAddress, WindowOperations::kOkButton, kReminder);
    return false;
  }
  return true;
}

// Reads both boxes anew at each call, so the result follows what they hold at that moment.
LocalPath ChosenTargetFile(WindowOperations& window) {
  return LocalPath{JoinUtf8FolderAndName(window.GetUnicodeText(Control::编辑框_路径),
                                         window.GetUnicodeText(Control::编辑框_名称))};
}

void DownloadCommand(WindowOperations& window, const ResolvedFile& resolved,
                     RangeDownloader& downloader, const std::function<void()>& whileWaiting,
                     const std::function<bool()>& stopAsked, const RenewAddress& renewAddress) {
  if (!DownloadAddressReady(window, resolved)) {
    return;
  }
  // Only the first click's routines are kept; they reach the same window and downloader every
  // time.
  downloader.Initialise(
      [&window](const LocalPath& targetPath, std::int64_t totalLength, std::int32_t speedKbPerS,
                std::int32_t percentage) {
        OnProgress(window, targetPath, totalLength, speedKbPerS, percentage);
      },
      [&window, &downloader](const Text& url, std::int32_t status, const Text& statusMessage,
                             std::int32_t percentage) {
        // Asks the boxes for the chosen file when it runs. A captured path would stay that of the
        // first click, whose routines also serve the later ones.
        OnFinished(window, url, status,
                   FinishedMessage(statusMessage, downloader.md5Check(), ChosenTargetFile(window),
                                   downloader.targetPath()),
                   percentage);
      });
  // Taken before Start, to be compared afterwards with the path the downloader really used.
  const LocalPath chosen = ChosenTargetFile(window);
  // A local file that is not the start of the remote one is left alone and the download goes to
  // the next free name, which is how the used path can differ from `chosen`.
  downloader.SetTargetFile(chosen, TargetLinks::kRefuse, ForeignFile::kNextFreeName);
  downloader.SetSource(resolved.downloadAddress, Text());
  downloader.SetChunkSize(kWindowChunkKilobytes);
  downloader.SetExpectedMd5(resolved.fileMd5, whileWaiting);
  downloader.SetExpectedSize(StatedSize(resolved.fileSize));
  downloader.SetStopRequest(stopAsked, kStopGraceMs);
  // The downloader keeps it past this click, so it holds the renewal by value; none clears it.
  std::function<AddressRenewal()> renew;
  // Wrapping an empty `renewAddress` would give a function that looks usable but throws when
  // called, so `renew` stays empty instead.
  if (renewAddress) {
    // Asks for the target path at the time of the renewal, when it may already be a free name
    // instead of the chosen one.
    renew = [&downloader, renewAddress] { return renewAddress(downloader.targetPath()); };
  }
  downloader.SetAddressRenewal(std::move(renew));
  // `whileWaiting` is captured by value because the routine may be kept after this call's
  // parameters are gone. It is tested before use, since calling an empty std::function throws.
  downloader.SetRetries(DefaultRetries(), [&window, &downloader, whileWaiting](
                                              const RetryNotice& notice, std::int64_t msLeft) {
    ShowRetry(window, downloader.targetPath(), notice, msLeft);
    if (whileWaiting) {
      whileWaiting();
    }
  });
  // The user learns the outcome from the finished routine.
  static_cast<void>(downloader.Start());
  // Must follow Start: the finished routine compares the name box with the used path, and changing
  // the box earlier would make the two equal and drop the line about the other name.
  ShowUsedName(window, chosen, downloader.targetPath());
}

}  // namespace quorvane
