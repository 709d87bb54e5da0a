#include "app/deploy_skin.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace quorvane {
namespace {

void WriteWholeFile(const std::filesystem::path& path, std::string_view contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace

void DeploySkin(SkinEngine& engine, const std::string& folder, std::string_view skinFile) {
  // From and to UTF-8 explicitly: a narrow path is in the ANSI code page on Windows.
  const std::filesystem::path folderPath(std::u8string(folder.begin(), folder.end()));
  std::error_code ignored;
  std::filesystem::create_directories(folderPath, ignored);
  const std::filesystem::path path = folderPath / kSkinFileName;
  WriteWholeFile(path, skinFile);
  const std::u8string utf8 = path.u8string();
  engine.SkinAttach(std::string(utf8.begin(), utf8.end()), Text());
}

}  // namespace quorvane
