/*
 * Decides whether a local file may be continued by fetching the remote bytes at the place of its
 * own tail and comparing the two. ProveFilePrefix loops over attempts: AskForTail sends one
 * request and waits for it, and Compare settles a reply that passed the range checks. Other
 * replies lead to a renewed address, a pause and another attempt, or a final outcome. The address,
 * retries and renewals gather in the returned proof, so the caller learns them on failure too.
 */
#include "download/prefix_proof.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "download/address_renewal.h"
#include "download/range_reply.h"
#include "download/reply_wait.h"
#include "download/request_timeout.h"
#include "download/retry_policy.h"
#include "download/transfer_pause.h"

namespace quorvane {

namespace {

constexpr int kRangeNotSatisfiable = 416;

// One request's reply, or why there was none.
struct Reply {
  RangeReply judged;
  // Stays 0 when no status came from the server, which ProveFilePrefix uses to tell whether it
  // ever answered.
  int status = 0;
  std::optional<std::int64_t> retryAfter;
  bool addressExpired = false;
};

// Empty only when a stop was asked; a time-out still comes back as a Reply, so that it can be
// retried.
std::optional<Reply> AskForTail(const Transfer& t, const Text& url, HttpRequest& request,
                                ByteRange tail) {
  SendRangeRequest(request, url, t.referrer, tail.first, tail.last);
  ReplyWait wait;
  // Both ends of the range are inclusive, hence the + 1: bytes 34464 to 99999 are 65536 bytes.
  wait.Sent(t.clock->NowMs(), RequestTimeoutMs(tail.last - tail.first + 1, t.rateLimit, 1),
            t.retry.stallMs);
  for (;;) {
    switch (wait.Check(request, t.clock->NowMs())) {
      case ReplyWait::State::kArrived: {
        Reply reply{JudgeRangeReply(request, tail.first, 0), request.Status(),
                    RetryAfterMs(request.GetResponseHeader("Retry-After"))};
        Text contentType = request.GetResponseHeader("Content-Type");
        // A reply that broke off may still have brought its status and headers. They are taken
        // from the partial reply, so that a 503 with a Retry-After still guides the retry.
        if (reply.judged.outcome.code == OutcomeCode::kReplyBroken) {
          const ReplySoFar part = request.PartialReply();
          reply.status = part.status;
          reply.retryAfter = RetryAfterMs(part.Header("Retry-After"));
          contentType = part.Header("Content-Type");
        }
        // A reply that passed the checks is never taken for an expired address, whatever its
        // content type.
        reply.addressExpired = reply.judged.outcome.code != OutcomeCode::kNone &&
                               SaysAddressExpired(reply.status, contentType);
        return reply;
      }
      case ReplyWait::State::kTimedOut:
      case ReplyWait::State::kStalled: {
        Reply reply;
        // Read before the Abort, so that the status does not depend on what an aborted request
        // keeps.
        reply.status = request.PartialReply().status;
        request.Abort();
        reply.judged.outcome = MakeOutcome(OutcomeCode::kTimedOut);
        return reply;
      }
      case ReplyWait::State::kWaiting:
        break;
    }
    // Asked only after a look found nothing finished, so a reply already in is judged even when a
    // stop comes at the same moment.
    if (AnyStopAsked(t)) {
      request.Abort();
      return std::nullopt;
    }
    request.WaitForResponse(t.waitStepMs);
  }
}

// The reply passed the range checks: whether its bytes are the file's.
OutcomeCode Compare(const RangeReply& reply, const AppendFile& file, ByteRange tail) {
  // A reply that ends before the file does, or says the remote file ends there, names a shorter
  // file than this one.
  if (!reply.range || reply.range->last != tail.last) return OutcomeCode::kNotAPrefix;
  Bytes local(reply.body.size());
  std::size_t got = 0;
  // A read may bring less than asked: after 40000 of 65536 bytes, the next starts at tail.first +
  // 40000 and asks for 25536.
  while (got < local.size()) {
    const std::int64_t read = file.ReadAt(tail.first + static_cast<std::int64_t>(got),
                                          local.data() + got, local.size() - got);
    // A local read that fails or ends early gets its own code, so that it is not mistaken for
    // differing content.
    if (read <= 0) return OutcomeCode::kCannotOpen;
    got += static_cast<std::size_t>(read);
  }
  return local == reply.body ? OutcomeCode::kNone : OutcomeCode::kNotAPrefix;
}

}  // namespace

PrefixProof ProveFilePrefix(const Transfer& t, HttpRequest& request, const AppendFile& file) {
  const std::int64_t length = file.Length();
  // A file of 100000 bytes gives 34464 to 99999, one of 1000 bytes gives 0 to 999. An empty file
  // would give 0 to -1, which is why the file must not be empty.
  const ByteRange tail{length - std::min(length, kPrefixProofBytes), length - 1};
  PrefixProof proof;
  proof.url = t.url;
  FailureRun failures;
  // Stays true once any attempt brought a status, so later failures without one are judged knowing
  // that the server has answered before.
  bool serverAnswered = false;
  for (;;) {
    const std::optional<Reply> reply = AskForTail(t, proof.url, request, tail);
    if (!reply) {
      proof.outcome = MakeOutcome(OutcomeCode::kAborted);
      return proof;
    }
    const Outcome& outcome = reply->judged.outcome;
    if (outcome.code == OutcomeCode::kNone) {
      proof.outcome = MakeOutcome(Compare(reply->judged, file, tail));
      return proof;
    }
    // A byte before the file's end lies past the remote file's.
    if (reply->status == kRangeNotSatisfiable) {
      proof.outcome = MakeOutcome(OutcomeCode::kNotAPrefix);
      return proof;
    }
    // The new address is tried at once, without a pause. When the renewals are used up or no
    // routine is set, an expired address is handled like any other failure below.
    if (reply->addressExpired && t.renewAddress && proof.renewals < kMostRenewalsInRow) {
      AddressRenewal renewal = RenewAddressRetrying(t, proof.retries);
      if (renewal.outcome.code != OutcomeCode::kNone) {
        proof.outcome = renewal.outcome;
        return proof;
      }
      proof.url = std::move(renewal.url);
      ++proof.renewals;
      continue;
    }
    serverAnswered = serverAnswered || reply->status != 0;
    // No pause means giving up, either because the failure is not one that may pass or because
    // FailureRun grants no further retry. Only failures that may pass are counted there.
    const std::optional<std::int64_t> pause = IsTransient(outcome, reply->status, serverAnswered)
                                                  ? failures.Failed(t.retry, reply->retryAfter)
                                                  : std::nullopt;
    if (!pause) {
      proof.outcome = outcome;
      return proof;
    }
    ++proof.retries;
    if (t.retrying) t.retrying({outcome, *pause, failures.inRow(), t.retry.retries});
    if (!PauseFor(t, *pause)) {
      proof.outcome = MakeOutcome(OutcomeCode::kAborted);
      return proof;
    }
  }
}

}  // namespace quorvane
