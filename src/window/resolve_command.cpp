#include "window/resolve_command.h"

#include "resolve/fetch_text.h"
#include "resolve/resolve_reply.h"
#include "resolve/result_lines.h"
#include "resolve/safe_file_name.h"

namespace quorvane {

void ResolveCommand(HttpClient& client, WindowOperations& window, ResolvedFile& resolved,
                    const Text& resolverBase) {
  const Text link = window.GetText(Control::编辑框_地址);
  resolved = ReadResolveReply(FetchText(client, Concat(resolverBase, link)));
  resolved.shareLink = link;
  AppendResultLines(window, resolved);
  // The name box names the file the download writes, so a name from the reply must not reach
  // outside the chosen folder; the result box and the record keep the name as decoded.
  window.SetUnicodeText(Control::编辑框_名称, SafeFileName(resolved.unicodeFileName));
}

void AppendResultLines(WindowOperations& window, const ResolvedFile& resolved) {
  for (const Text& line : ResultLines(resolved)) {
    window.AppendText(Control::编辑框_解析, Concat(Text("\r\n"), line, "\r\n"));
  }
}

}  // namespace quorvane
