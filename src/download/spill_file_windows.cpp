#include <windows.h>

#include <winioctl.h>

#include <atomic>
#include <string>

#include "download/spill_file.h"
#include "download/windows_file.h"

namespace quorvane {

namespace {

// With its separator at the end.
std::wstring FolderOf(const std::wstring& file) {
  const auto separator = file.find_last_of(L"\\/");
  return separator == std::wstring::npos ? L".\\" : file.substr(0, separator + 1);
}

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

// Each piece of a read or a write is at most this long, as a DWORD counts it.
constexpr std::size_t kPieceBytes = std::size_t{1} << 30;

}  // namespace

std::shared_ptr<SpillFile> SpillFile::OpenBeside(const LocalPath& target) {
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = FolderOf(WideFileName(target));
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::wstring name = folder + L".quorvane-" + std::to_wstring(::GetCurrentProcessId()) +
                              L"-" + std::to_wstring(counter++) + L".tmp";
    // Removed by the system as the last handle closes, also when the program is killed.
    const HANDLE handle = ::CreateFileW(
        name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      // Sparse, so that bytes given back free their disk; where it cannot be, they stay.
      DWORD returned = 0;
      static_cast<void>(
          ::DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr));
      return std::shared_ptr<SpillFile>(new SpillFile(handle));
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return nullptr;
  }
  return nullptr;
}

SpillFile::~SpillFile() {
  ::CloseHandle(static_cast<HANDLE>(handle_));
}

bool SpillFile::WriteAt(std::int64_t offset, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(count < kPieceBytes ? count : kPieceBytes);
    if (!::WriteFile(static_cast<HANDLE>(handle_), bytes, piece, &written, &at) || written == 0) {
      Failed(SystemErrorText(written == 0 && ::GetLastError() == 0 ? ERROR_DISK_FULL
                                                                   : ::GetLastError()));
      return false;
    }
    bytes += written;
    offset += written;
    count -= written;
  }
  return true;
}

bool SpillFile::ReadAt(std::int64_t offset, std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    OVERLAPPED at = At(offset);
    DWORD read = 0;
    const auto piece = static_cast<DWORD>(count < kPieceBytes ? count : kPieceBytes);
    if (!::ReadFile(static_cast<HANDLE>(handle_), bytes, piece, &read, &at) || read == 0) {
      Failed(SystemErrorText(read == 0 && ::GetLastError() == 0 ? ERROR_HANDLE_EOF
                                                                : ::GetLastError()));
      return false;
    }
    bytes += read;
    offset += read;
    count -= read;
  }
  return true;
}

void SpillFile::Release(std::int64_t offset, std::size_t count) {
  // On a sparse file, zeroed bytes give their clusters back; a file system without sparse files
  // keeps them, and nothing depends on their going.
  FILE_ZERO_DATA_INFORMATION zero{};
  zero.FileOffset.QuadPart = offset;
  zero.BeyondFinalZero.QuadPart = offset + static_cast<std::int64_t>(count);
  DWORD returned = 0;
  static_cast<void>(::DeviceIoControl(static_cast<HANDLE>(handle_), FSCTL_SET_ZERO_DATA, &zero,
                                      sizeof zero, nullptr, 0, &returned, nullptr));
}

}  // namespace quorvane
