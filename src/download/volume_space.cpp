#include "download/volume_space.h"

#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace quorvane {

namespace {

// MSDOS_SUPER_MAGIC, which vfat and msdos mounts report; exFAT has a magic of its own and no
// 4 GiB limit.
constexpr decltype(statfs::f_type) kFatMagic = 0x4d44;

}  // namespace

std::optional<VolumeSpace> VolumeSpaceOf(const LocalPath& path) {
  struct statvfs space {};
  struct statfs kind {};
  if (::statvfs(path.utf8.c_str(), &space) != 0 || ::statfs(path.utf8.c_str(), &kind) != 0) {
    return std::nullopt;
  }
  VolumeSpace volume;
  volume.freeBytes =
      static_cast<std::int64_t>(space.f_bavail) * static_cast<std::int64_t>(space.f_frsize);
  volume.fat = kind.f_type == kFatMagic;
  return volume;
}

}  // namespace quorvane
