#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The settings file's groups and keys.
inline constexpr char kDownloadGroup[] = "download";
inline constexpr char kConnectionsKey[] = "connections";
inline constexpr char kFolderKey[] = "folder";
inline constexpr char kResolveGroup[] = "resolve";
inline constexpr char kBaseKey[] = "base";

inline constexpr int kFewestConnections = 1;
inline constexpr int kMostConnections = 16;

// What a settings file holds, key by key, as UTF-8; absent where the file has no readable value.
struct StoredSettings {
  std::optional<std::string> connections;
  std::optional<std::string> folder;
  std::optional<std::string> resolverBase;
};

// What the program runs with; texts are UTF-8.
struct UserSettings {
  int connections = kFewestConnections;
  std::string folder = {};
  std::string resolverBase = {};
};

// A count of connections written in decimal, 1 to 16; blanks around it are allowed.
[[nodiscard]] std::optional<int> ConnectionCount(std::string_view text);
// A folder the window can show and name files in: UTF-8 text, not empty, no control characters.
[[nodiscard]] bool IsFolderText(std::string_view text);
// An http or https address with a host, without blanks or control characters.
[[nodiscard]] bool IsResolverBase(std::string_view text);

// Each value of the file that makes sense replaces its default; every other key keeps it, so a
// damaged file never stops the program.
[[nodiscard]] UserSettings ApplyStoredSettings(const StoredSettings& stored, UserSettings defaults);

}  // namespace quorvane
