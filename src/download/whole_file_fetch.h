#pragma once

#include "download/append_file.h"
#include "download/http_request.h"
#include "download/transfer_engine.h"

namespace quorvane {

// Fetches the whole remote file in one reply (status 200) into the open, empty `file`, for a
// server that sends no ranges. The body goes to the file as it arrives, so memory stays small;
// what came is kept if the reply breaks off, but a later download cannot continue it, and
// nothing is retried. Complete only when the body is as long as the reply's Content-Length,
// without a content encoding. The transfer's progress, stop and wind-down apply.
[[nodiscard]] TransferResult FetchWholeFile(const Transfer& transfer, HttpRequest& request,
                                            AppendFile& file);

}  // namespace quorvane
