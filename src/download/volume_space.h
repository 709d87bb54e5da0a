#pragma once

#include <cstdint>
#include <optional>

#include "text/local_path.h"

namespace quorvane {

// What the file system that holds a file offers a download.
struct VolumeSpace {
  std::int64_t freeBytes = 0;  // what this user may still write there
  bool fat = false;            // FAT, whose files end at 4 GiB - 1
};

// The file system of the existing file `path`; nullopt when the system does not say.
[[nodiscard]] std::optional<VolumeSpace> VolumeSpaceOf(const LocalPath& path);

}  // namespace quorvane
