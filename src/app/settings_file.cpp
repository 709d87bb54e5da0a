#include "app/settings_file.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace quorvane {
namespace {

struct KeyFileDeleter {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

// A value that is not UTF-8 or holds a bad escape is no value.
std::optional<std::string> StringOf(GKeyFile* file, const char* group, const char* key) {
  gchar* value = g_key_file_get_string(file, group, key, nullptr);
  if (value == nullptr) {
    return std::nullopt;
  }
  std::string text(value);
  g_free(value);
  return text;
}

// A settings file is a few lines; anything this large is not one.
constexpr std::streamoff kMaxFileBytes = std::streamoff{1024} * 1024;

// Reads the file here rather than through the library's own loader: that loader words a
// missing file's error through a routine that prints to standard output when the locale's
// messages cannot be converted, and the command line's standard output is its data.
bool LoadKeyFile(GKeyFile* file, const std::string& path, GKeyFileFlags flags) {
  std::ifstream in(path, std::ios::binary);
  if (!in || !in.seekg(0, std::ios::end) || in.tellg() > kMaxFileBytes || !in.seekg(0)) {
    return false;
  }
  const std::string data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return !in.bad() &&
         g_key_file_load_from_data(file, data.data(), data.size(), flags, nullptr) != FALSE;
}

}  // namespace

std::string SettingsFile() {
  const char* config = g_getenv("XDG_CONFIG_HOME");
  std::string folder;
  // The XDG base-directory rules ignore a relative value.
  if (config != nullptr && config[0] == '/') {
    folder = config;
  } else {
    const char* home = g_getenv("HOME");
    folder = std::string(home != nullptr && home[0] == '/' ? home : g_get_home_dir()) + "/.config";
  }
  return folder + "/quorvane/quorvane.conf";
}

StoredSettings ReadSettingsFile(const std::string& path) {
  const KeyFile file(g_key_file_new());
  if (!LoadKeyFile(file.get(), path, G_KEY_FILE_NONE)) {
    return {};
  }
  return {StringOf(file.get(), kDownloadGroup, kConnectionsKey),
          StringOf(file.get(), kDownloadGroup, kFolderKey),
          StringOf(file.get(), kResolveGroup, kBaseKey)};
}

bool WriteSettingsFile(const std::string& path, int connections, const std::string& folder) {
  const KeyFile file(g_key_file_new());
  // What the user wrote besides (the base, comments) stays; a file that cannot be read is
  // replaced by one that can.
  static_cast<void>(LoadKeyFile(file.get(), path, G_KEY_FILE_KEEP_COMMENTS));
  g_key_file_set_integer(file.get(), kDownloadGroup, kConnectionsKey, connections);
  g_key_file_set_string(file.get(), kDownloadGroup, kFolderKey, folder.c_str());
  gchar* parent = g_path_get_dirname(path.c_str());
  const bool folderReady = g_mkdir_with_parents(parent, 0700) == 0;
  g_free(parent);
  // The library writes a new file beside the old one and renames it over it.
  return folderReady && g_key_file_save_to_file(file.get(), path.c_str(), nullptr) != FALSE;
}

}  // namespace quorvane
