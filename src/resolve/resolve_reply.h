#pragma once

#include "text/text.h"
#include "vocabulary/resolved_file.h"

namespace quorvane {

// Cuts name, size, download address and MD5 out of the resolving service's reply by their
// fixed markers, each searched from the reply's beginning, and decodes the name's escapes (the
// name in UTF-8 and in code page 936).
// The reply itself becomes `responseText` (moved there, not copied). A field whose markers are
// missing is empty.
[[nodiscard]] ResolvedFile ReadResolveReply(Text reply);

}  // namespace quorvane
