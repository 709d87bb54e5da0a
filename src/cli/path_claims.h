#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace quorvane {

// The files the downloads of a list are writing, so that two links that resolve to the same name
// never write into one file: the second waits for the first, then finds its file (complete, or
// another file's, which takes the next free name).
class PathClaims {
 public:
  void Claim(const std::string& path) {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return !claimed_.contains(path); });
    claimed_.insert(path);
  }

  void Release(const std::string& path) {
    {
      const std::lock_guard lock(mutex_);
      claimed_.erase(path);
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> claimed_;
};

}  // namespace quorvane
