#pragma once

#include <string>

namespace quorvane {

// Which characters end a folder and which one is put between a folder and a name: "/" on
// POSIX systems; "\" (or "/", which Windows takes as well) on Windows.
enum class PathStyle { kPosix, kWindows };
#ifdef _WIN32
inline constexpr PathStyle kNativePathStyle = PathStyle::kWindows;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::kPosix;
#endif

// The path of `name` in `folder` (both UTF-8): a folder that does not end with a separator gets
// one between the two. An empty folder leaves the name as it is, in the current folder, rather
// than making it a file at the root.
[[nodiscard]] std::string JoinUtf8FolderAndName(const std::string& folder, const std::string& name,
                                                PathStyle style = kNativePathStyle);

}  // namespace quorvane
