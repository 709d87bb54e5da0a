/*
 * Calls mkdir only when stat fails; the process umask narrows the 0777 mode.
 */
#include "download/create_folder.h"

#include <sys/stat.h>

namespace quorvane {

void CreateFolderWhenMissing(const LocalPath& folder) {
  const char* path = folder.utf8.c_str();
  struct stat status {};
  if (::stat(path, &status) != 0) {
    ::mkdir(path, 0777);
  }
}

}  // namespace quorvane
