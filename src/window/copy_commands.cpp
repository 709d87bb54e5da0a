/*
 * Puts either the last resolved address or the result box's text on the clipboard, then tells the
 * user in a message box. The fixed texts are converted to code page 936 on the first call and kept
 * for later ones.
 */
#include "window/copy_commands.h"

#include "text/code_page.h"
#include "vocabulary/site.h"
#include "window/control.h"

namespace quorvane {

void CopyAddressCommand(Clipboard& clipboard, WindowOperations& window,
                        const ResolvedFile& resolved) {
  static const Text kBanner = Cp936FromUtf8(
      "********** 以下为您所复制的下载地址，如果无法获取请到官网反馈 **********\r\n"
      "######################################################\r\n");
  static const Text kClosingLine =
      Cp936FromUtf8("\r\n######################################################");
  static const Text kTitle = Cp936FromUtf8("温馨提醒：");
  static const Text kNothingResolved =
      Cp936FromUtf8("请先解析地址后再使用本功能，如果无法获取请到官网反馈！");

  // Returns before the clipboard is touched, so its old content survives a click made too early.
  if (resolved.downloadAddress.empty()) {
    window.MessageBox(kNothingResolved, WindowOperations::kOkButton);
    return;
  }
  // A clipboard that cannot be opened is passed over: the address is shown all the same.
  clipboard.SetText(resolved.downloadAddress);
  // The banner and closing line are only for the box; the clipboard has received the bare address.
  window.MessageBoxWithTitle(Concat(kBanner, resolved.downloadAddress, kClosingLine),
                             WindowOperations::kOkButton, kTitle);
}

void CopyAllCommand(Clipboard& clipboard, WindowOperations& window) {
  // The home page address is plain ASCII, which is the same in code page 936, so it needs no
  // conversion.
  static const Text kFooter = Concat(Cp936FromUtf8("\r\n#本信息由【Quorvane生成，欢迎访问："),
                                     Text(kHomePage), Cp936FromUtf8("】"));
  static const Text kCopied = Cp936FromUtf8("复制成功！感谢您的支持");

  // Reads the box at the moment of the click; if it is empty, the footer alone is copied.
  clipboard.SetText(Concat(window.GetText(Control::编辑框_解析), kFooter));
  window.MessageBox(kCopied, WindowOperations::kOkButton);
}

}  // namespace quorvane
