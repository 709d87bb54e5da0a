#include "resolve/resolve_reply.h"

#include <utility>

#include "resolve/decode_escapes.h"
#include "text/code_page.h"

namespace quorvane {

ResolvedFile ReadResolveReply(Text reply) {
  // The service writes `"member": "value", ` with one blank after the colon and the comma, so
  // name, address and MD5 are found only when another member follows them; the size ends at
  // its quote and is found anywhere.
  ResolvedFile resolved;
  resolved.unicodeFileName = DecodeEscapes(TextBetween(reply, "\"name\": \"", "\", "));
  resolved.fileName = Cp936FromUtf8(resolved.unicodeFileName);
  resolved.fileSize = TextBetween(reply, "\"size\": \"", "\"");
  resolved.downloadAddress = TextBetween(reply, "\"download\": \"", "\", ");
  resolved.fileMd5 = TextBetween(reply, "\"md5\": \"", "\", ");
  resolved.responseText = std::move(reply);
  return resolved;
}

}  // namespace quorvane
