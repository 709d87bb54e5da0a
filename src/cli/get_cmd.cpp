#include "cli/get_cmd.h"

#include "cli/download_cmd.h"
#include "cli/exit_codes.h"
#include "cli/resolve_cmd.h"
#include "cli/terminal_text.h"
#include "download/create_folder.h"
#include "resolve/safe_file_name.h"
#include "text/code_page.h"

namespace quorvane {

int RunGet(const GetOptions& options) {
  ResolvedFile resolved;
  if (!ResolveAndPrint({options.resolverBase, options.link}, resolved)) {
    return kExitFailure;
  }
  const std::string name = Utf8FromCp936(SafeFileName(resolved.fileName));
  if (name.empty()) {
    PrintError("the resolved file name cannot be used as a file name");
    return kExitFailure;
  }
  // Like the window: one folder level is created when missing; a failure shows up as the
  // download's own "cannot open" outcome. A name that code page 936 cannot hold is refused
  // with the file's below, so no folder is made under a changed name.
  if (const Text folder = Cp936FromUtf8(options.dir); Utf8FromCp936(folder) == options.dir) {
    CreateFolderWhenMissing(folder);
  }
  std::string path = options.dir;
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return DownloadToFile(resolved.downloadAddress, Text(), path, kDefaultChunkKilobytes,
                        TargetLinks::kRefuse, options.noVerify ? Text() : resolved.fileMd5);
}

}  // namespace quorvane
