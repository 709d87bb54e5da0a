#include <windows.h>

#include "download/create_folder.h"
#include "download/windows_file.h"

namespace quorvane {

void CreateFolderWhenMissing(const LocalPath& folder) {
  // Fails harmlessly when something is already there under the name.
  ::CreateDirectoryW(WideFileName(folder).c_str(), nullptr);
}

}  // namespace quorvane
