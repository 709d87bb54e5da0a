#pragma once

#include <string>

namespace quorvane {

// A file or folder on this machine, named in UTF-8 whatever code page 936 can hold; the file
// adapters hand it to the system as UTF-8, or as UTF-16 on Windows. A type of its own, so that
// a code-page-936 text cannot be taken for one.
struct LocalPath {
  std::string utf8;
};

}  // namespace quorvane
