#pragma once

#include "download/transfer_engine.h"
#include "fetch/http_client.h"
#include "text/text.h"
#include "vocabulary/resolved_file.h"

namespace quorvane {

// Resolves the share link of `current` anew through `resolverBase`, for a download whose address
// stopped leading to the file. The new address is taken only when the reply names the same
// file: the same name and size, and the same MD5 where both state one (kShareChanged
// otherwise); `renewed` then holds the new record, and is left as it was on any failure.
[[nodiscard]] AddressRenewal RenewFromShare(HttpClient& client, const Text& resolverBase,
                                            const ResolvedFile& current, ResolvedFile& renewed);

}  // namespace quorvane
