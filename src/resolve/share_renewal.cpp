/*
 * Resolves a share link again and decides whether the answer still describes the same file. The
 * reply must pass three checks in order: the fetch succeeded, an address came back, and the record
 * matches the current one. Only then is `renewed` written.
 */
#include "resolve/share_renewal.h"

#include <utility>

#include "download/md5_check.h"
#include "download/outcome.h"
#include "download/space_need.h"
#include "fetch/fetch_page.h"
#include "resolve/fetch_text.h"
#include "resolve/resolve_reply.h"

namespace quorvane {

namespace {

bool SameSize(const Text& one, const Text& other) {
  const std::int64_t size = StatedSize(one);
  // When the first size yields no number, the trimmed texts decide, so two empty sizes count as
  // equal.
  return size >= 0 ? size == StatedSize(other) : TrimSpaces(one) == TrimSpaces(other);
}

// An MD5 missing from one reply proves nothing either way; the finished file is still compared
// with the first one.
bool SameMd5(const Text& one, const Text& other) {
  return !IsMd5Text(one) || !IsMd5Text(other) || ToLowerCase(one) == ToLowerCase(other);
}

bool SameFile(const ResolvedFile& one, const ResolvedFile& other) {
  return one.unicodeFileName == other.unicodeFileName && SameSize(one.fileSize, other.fileSize) &&
         SameMd5(one.fileMd5, other.fileMd5);
}

}  // namespace

AddressRenewal RenewFromShare(HttpClient& client, const Text& resolverBase,
                              const ResolvedFile& current, ResolvedFile& renewed) {
  const PageReply reply = FetchPage(
      client, {.url = Concat(resolverBase, current.shareLink), .bounds = kResolveReplyBounds});
  if (reply.failure.cause != OutcomeCode::kNone) {
    return {MakeOutcome(reply.failure.cause)};
  }
  const Text statusLine = StatusLineOf(reply.headers);
  const int status = StatusCodeOf(statusLine);
  ResolvedFile fresh = ReadResolveReply(BytesToText(reply.body));
  // The parsed reply carries no share link, and the next renewal needs one.
  fresh.shareLink = current.shareLink;
  // The status matters only without an address; a reply that has one goes on to the comparison
  // whatever its status.
  if (fresh.downloadAddress.empty()) {
    // A service that is busy says so by its status, which may pass.
    if (status >= 400) return {{OutcomeCode::kHttpError, ReasonPhraseOf(statusLine)}, status};
    return {MakeOutcome(OutcomeCode::kNoNewAddress), status};
  }
  if (!SameFile(current, fresh)) return {MakeOutcome(OutcomeCode::kShareChanged), status};
  // Copies the address before the move below takes it out of `fresh`.
  AddressRenewal renewal{{}, status, fresh.downloadAddress};
  renewed = std::move(fresh);
  return renewal;
}

}  // namespace quorvane
