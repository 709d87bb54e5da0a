#include "winnet/win_http_job.h"

#include <process.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace quorvane {

Job::Job() : done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

Job::~Job() {
  if (done_ != nullptr) ::CloseHandle(done_);
}

std::shared_ptr<Job> Job::Start(std::function<void(Job&)> work) {
  auto job = std::make_shared<Job>();
  if (job->done_ == nullptr) return nullptr;
  // The thread holds the job as long as it runs, so the caller may drop it at any time.
  struct Start {
    std::shared_ptr<Job> job;
    std::function<void(Job&)> work;
  };
  auto start = std::make_unique<Start>(Start{job, std::move(work)});
  // A native thread, not std::thread: under Wine a winpthreads thread created and detached once
  // per request now and then never ran, leaving its request unanswered for good.
  const auto run = [](void* context) -> unsigned {
    const std::unique_ptr<Start> owned(static_cast<Start*>(context));
    owned->work(*owned->job);
    ::SetEvent(owned->job->done_);
    return 0;
  };
  const auto thread = ::_beginthreadex(nullptr, 0, run, start.get(), 0, nullptr);
  if (thread == 0) return nullptr;
  start.release();
  ::CloseHandle(reinterpret_cast<HANDLE>(thread));
  return job;
}

bool Job::WaitFor(std::chrono::steady_clock::duration limit) {
  // Rounded up, so that a wait is never shorter than asked for.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(
      std::max(limit, std::chrono::steady_clock::duration::zero()));
  const DWORD timeout = static_cast<DWORD>(std::min<long long>(ms.count(), INFINITE - 1));
  return ::WaitForSingleObject(done_, timeout) == WAIT_OBJECT_0;
}

void Job::Cancel() {
  cancelled_.store(true);
  if (HINTERNET request = request_.exchange(nullptr); request != nullptr) {
    ::WinHttpCloseHandle(request);
  }
}

void Job::Publish(HINTERNET request) {
  request_.store(request);
  // A Cancel that came before the request was there closes it now.
  if (cancelled_.load()) Cancel();
}

bool Job::Unpublish() {
  return request_.exchange(nullptr) != nullptr;
}

}  // namespace quorvane
