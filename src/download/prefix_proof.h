#pragma once

#include <cstdint>

#include "download/append_file.h"
#include "download/http_request.h"
#include "download/outcome.h"
#include "download/transfer_engine.h"
#include "text/text.h"

namespace quorvane {

// How many of a file's last bytes are compared with the server's before it is continued: enough
// that a file of other content cannot pass by chance, little enough to cost one short reply.
inline constexpr std::int64_t kPrefixProofBytes = std::int64_t{64} * 1024;

struct PrefixProof {
  // kNone: the file's last bytes are the remote file's at the same place, so it may be
  // continued. kNotAPrefix: they differ, or the remote file is shorter. Anything else: why the
  // server could not be asked, with the transfer's texts.
  Outcome outcome;
  int retries = 0;
  // The address the proof asked last: the transfer's, or the one it was renewed to when it
  // expired.
  Text url;
  int renewals = 0;
};

// Asks `request` for the last bytes (at most kPrefixProofBytes) of the open, non-empty `file`
// and compares them, with the transfer's checks on the reply, its retries of failures that may
// pass, its renewals of an expired address, and its stop.
[[nodiscard]] PrefixProof ProveFilePrefix(const Transfer& transfer, HttpRequest& request,
                                          const AppendFile& file);

}  // namespace quorvane
