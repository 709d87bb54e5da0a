#pragma once

#include <string>

#include "text/folder_path.h"

namespace quorvane {

// The path (UTF-8) with " (number)" put into its file name before the extension, as browsers
// name a second download of the same file: "movie.mp4" → "movie (1).mp4", "README" →
// "README (1)", ".bashrc" → ".bashrc (1)". The folder stays as it is.
[[nodiscard]] std::string NumberedName(const std::string& path, int number,
                                       PathStyle style = kNativePathStyle);

// The file name of the path (UTF-8): what follows its last separator.
[[nodiscard]] std::string FileNameOf(const std::string& path, PathStyle style = kNativePathStyle);

}  // namespace quorvane
