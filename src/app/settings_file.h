#pragma once

#include <string>

#include "app/user_settings.h"

namespace quorvane {

// The user's settings file: $XDG_CONFIG_HOME/quorvane/quorvane.conf, else
// ~/.config/quorvane/quorvane.conf; on Windows %APPDATA%\Quorvane\quorvane.ini.
[[nodiscard]] std::string SettingsFile();

// The file's values; a file that is missing or cannot be read holds none.
[[nodiscard]] StoredSettings ReadSettingsFile(const std::string& path);

// Puts the connection count and the folder into the file, keeping the resolving service's base
// it holds, through a new file renamed over the old one, so that a crash never leaves half a
// file. False when it could not be written; the program goes on either way.
bool WriteSettingsFile(const std::string& path, int connections, const std::string& folder);

// The settings file's values over `defaults`.
[[nodiscard]] inline UserSettings LoadUserSettings(const UserSettings& defaults) {
  return ApplyStoredSettings(ReadSettingsFile(SettingsFile()), defaults);
}

}  // namespace quorvane
