#include <windows.h>

#include <string>

#include "download/volume_space.h"
#include "download/windows_file.h"

namespace quorvane {

std::optional<VolumeSpace> VolumeSpaceOf(const LocalPath& path) {
  const std::wstring name = WideFileName(path);
  wchar_t root[MAX_PATH + 1] = {};
  ULARGE_INTEGER available{};
  wchar_t fileSystem[MAX_PATH + 1] = {};
  // The free space this user may take (quotas included), and the volume's file system by name.
  if (!::GetVolumePathNameW(name.c_str(), root, MAX_PATH + 1) ||
      !::GetDiskFreeSpaceExW(root, &available, nullptr, nullptr) ||
      !::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, nullptr, fileSystem,
                               MAX_PATH + 1)) {
    return std::nullopt;
  }
  VolumeSpace volume;
  volume.freeBytes = static_cast<std::int64_t>(available.QuadPart);
  const std::wstring kind = fileSystem;
  volume.fat = kind == L"FAT" || kind == L"FAT32";
  return volume;
}

}  // namespace quorvane
