#include "download/create_folder.h"

#include <sys/stat.h>

#include <string>

#include "text/code_page.h"

namespace quorvane {

void CreateFolderWhenMissing(const Text& folder) {
  const std::string path = Utf8FromCp936(folder);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    ::mkdir(path.c_str(), 0777);
  }
}

}  // namespace quorvane
