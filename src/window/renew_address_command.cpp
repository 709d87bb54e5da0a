/*
 * Gets a new download address by resolving the share link again, and shows on the download page
 * that this is under way.
 */
#include "window/renew_address_command.h"

#include "resolve/share_renewal.h"
#include "text/code_page.h"
#include "window/control.h"
#include "window/resolve_command.h"

namespace quorvane {

AddressRenewal RenewAddressCommand(HttpClient& client, WindowOperations& window,
                                   const Text& resolverBase, ResolvedFile& resolved,
                                   const LocalPath& targetPath) {
  static const Text kRenewing =
      Cp936FromUtf8("\r\n下载地址已失效，正在重新解析分享链接，获取新的下载地址……");
  window.SetText(Control::透明标签1, Concat(Cp936FromUtf8(targetPath.utf8), kRenewing));
  AddressRenewal renewal = RenewFromShare(client, resolverBase, resolved, resolved);
  // Here kNone means that the renewal met no failure. Otherwise no result lines are added, and the
  // caller learns the cause from the returned outcome.
  if (renewal.outcome.code == OutcomeCode::kNone) {
    AppendResultLines(window, resolved);
  }
  return renewal;
}

}  // namespace quorvane
