#pragma once

#include <functional>

#include "download/transfer_engine.h"
#include "fetch/http_client.h"
#include "text/local_path.h"
#include "text/text.h"
#include "vocabulary/resolved_file.h"
#include "window/window_operations.h"

namespace quorvane {

// How a download asks for a new address once its own stopped working, telling the file it
// writes.
using RenewAddress = std::function<AddressRenewal(const LocalPath& targetPath)>;

// The download button's renewal of an address that stopped working: the download page says so,
// and the share link is resolved anew. Where that names the same file, `resolved` takes the new
// record and the result box its four lines, so that the copy commands and the next click use the
// new address.
[[nodiscard]] AddressRenewal RenewAddressCommand(HttpClient& client, WindowOperations& window,
                                                 const Text& resolverBase, ResolvedFile& resolved,
                                                 const LocalPath& targetPath);

}  // namespace quorvane
