/*
 * Carries one hop of a page fetch by running a WinHTTP exchange on a job's thread while the
 * calling thread waits in short slices. Between slices KeepWaiting decides whether to go on.
 * Redirects are not followed here: the status and location go back in the reply.
 */
#include "winnet/win_http_client.h"

#include <memory>
#include <utility>

#include "download/outcome.h"
#include "http/http_adapters.h"
#include "vocabulary/keep_painted_period.h"
#include "winnet/win_http_errors.h"
#include "winnet/win_http_exchange.h"

namespace quorvane {

struct WinHttpClient::State {
  // Shared with the jobs, which may outlive an abandoned request.
  std::shared_ptr<SessionPool> sessions = std::make_shared<SessionPool>();
};

WinHttpClient::WinHttpClient(std::function<void()> whileWaiting, ProxySetting proxy)
    : PageClientBase(OriginOf, std::move(whileWaiting), std::move(proxy)),
      state_(std::make_unique<State>()) {}

// Defined here because destroying the unique_ptr needs the complete State.
WinHttpClient::~WinHttpClient() = default;

HopReply WinHttpClient::Carry(const RequestHop& hop, const ClientRequest& request,
                              const Bytes& body) {
  // Shared with the job, and given its own copy of the body, so that an abandoned exchange can
  // still finish after this call has returned.
  auto exchange = std::make_shared<WinHttpExchange>();
  exchange->url = hop.url;
  exchange->verb = hop.verb;
  exchange->headerLines = hop.headerLines;
  exchange->withBody = hop.withBody;
  if (hop.withBody) exchange->requestBody = body;
  exchange->cookies = !request.noCookies;
  exchange->maxBodyBytes = request.bounds.maxBodyBytes;
  exchange->proxy = Proxy();
  HopReply reply;
  const std::shared_ptr<Job> job = Job::Start([sessions = state_->sessions, exchange](Job& self) {
    RunExchange(*sessions, *exchange, self);
  });
  if (!job) {
    reply.page.failure = {.cause = OutcomeCode::kCannotConnect,
                          .reason = "no thread could be started for the request"};
    return reply;
  }
  while (!job->WaitFor(kWhileWaitingPeriod)) {
    if (!KeepWaiting()) {
      job->Cancel();
      // The reply goes back untouched: the job may still be writing to the exchange, which may be
      // read only after WaitFor has returned true.
      return reply;
    }
  }
  // Taken over even when there is an error, since a body that broke off keeps its status, headers
  // and the bytes that came.
  reply.status = exchange->status;
  reply.location = std::move(exchange->location);
  reply.page.headers = std::move(exchange->rawHeaders);
  reply.page.body = std::move(exchange->replyBody);
  if (exchange->tooLarge) {
    reply.page.failure.cause = OutcomeCode::kReplyTooLarge;
  } else if (exchange->error != 0) {
    reply.page.failure = {.cause = OutcomeOf(FailureOf(exchange->error)),
                          .reason = DescribeError(exchange->error)};
  }
  return reply;
}

std::unique_ptr<PageClientBase> MakePageClient(std::function<void()> whileWaiting,
                                               ProxySetting proxy) {
  return std::make_unique<WinHttpClient>(std::move(whileWaiting), std::move(proxy));
}

}  // namespace quorvane
