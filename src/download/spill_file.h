#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "download/range_store.h"
#include "text/local_path.h"

namespace quorvane {

// A file without a name (or one the system removes as it is closed) in the folder of the
// download, where its ranges wait for the bytes in front of them: it takes the disk the
// download takes, and goes however the program ends.
class SpillFile : public RangeStore {
 public:
  // Null when none can be made there; the ranges then wait in memory.
  [[nodiscard]] static std::shared_ptr<SpillFile> OpenBeside(const LocalPath& target);

  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;
  ~SpillFile() override;

  [[nodiscard]] bool WriteAt(std::int64_t offset, const std::uint8_t* bytes,
                             std::size_t count) override;
  [[nodiscard]] bool ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) override;
  void Release(std::int64_t offset, std::size_t count) override;
  [[nodiscard]] std::string failureReason() const override {
    const std::lock_guard lock(mutex_);
    return failureReason_;
  }

 private:
#ifdef _WIN32
  explicit SpillFile(void* handle) : handle_(handle) {}
  void* handle_;  // HANDLE
#else
  explicit SpillFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
#endif
  void Failed(const std::string& reason) {
    const std::lock_guard lock(mutex_);
    failureReason_ = reason;
  }

  mutable std::mutex mutex_;
  std::string failureReason_;
};

}  // namespace quorvane
