#pragma once

#include <windows.h>

#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace quorvane {

// The WinHTTP adapters run the blocking WinHTTP calls on a thread of their own, so that the
// caller can keep a window painted and end a request at once (a request handle closed from
// another thread may still hold its call until a time-out).

// Blocking work on a thread of its own, which the caller waits for in steps or leaves behind at
// once: a cancelled job closes its request, and whatever it still does is never looked at.
class Job {
 public:
  Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  ~Job();

  // Starts `work` on a new thread; the job is done when it returns. Null when no thread can be
  // started.
  [[nodiscard]] static std::shared_ptr<Job> Start(std::function<void(Job&)> work);

  // True once done; waits at most `limit` for it.
  [[nodiscard]] bool WaitFor(std::chrono::steady_clock::duration limit);
  [[nodiscard]] bool Done() { return WaitFor(std::chrono::steady_clock::duration::zero()); }
  // Ends the request under way, if any, and keeps the job from starting another.
  void Cancel();
  [[nodiscard]] bool Cancelled() const { return cancelled_.load(); }

  // For RunExchange: the request that Cancel closes.
  void Publish(HINTERNET request);
  // False when Cancel has closed the request already.
  [[nodiscard]] bool Unpublish();

 private:
  std::atomic<HINTERNET> request_{nullptr};
  std::atomic<bool> cancelled_{false};
  HANDLE done_;  // a manual-reset event
};

}  // namespace quorvane
