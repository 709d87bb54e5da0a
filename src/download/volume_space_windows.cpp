#include <windows.h>

#include <string>

#include "download/volume_space.h"
#include "download/windows_file.h"

namespace quorvane {

std::optional<VolumeSpace> VolumeSpaceOf(const LocalPath& path) {
  const std::wstring name = WideFileName(path);
  wchar_t root[MAX_PATH + 1] = {};
  ULARGE_INTEGER available{};
  DWORD flags = 0;
  std::wstring fileSystem;
  // The free space this user may take (quotas included), and the volume's file system by name.
  if (!::GetVolumePathNameW(name.c_str(), root, MAX_PATH + 1) ||
      !::GetDiskFreeSpaceExW(root, &available, nullptr, nullptr) ||
      !FileSystemOf(name, flags, fileSystem)) {
    return std::nullopt;
  }
  VolumeSpace volume;
  volume.freeBytes = static_cast<std::int64_t>(available.QuadPart);
  volume.fat = fileSystem == L"FAT" || fileSystem == L"FAT32";
  return volume;
}

}  // namespace quorvane
