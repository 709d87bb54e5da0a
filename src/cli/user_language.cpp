#include "cli/user_language.h"

#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <system_error>

namespace quorvane {

void UseUserLanguage(const std::string& localeFolder) {
  std::setlocale(LC_MESSAGES, "");
  if (!localeFolder.empty()) {
    bindtextdomain(kMessageDomain, localeFolder.c_str());
  }
  // Every other text is printed as UTF-8, whatever the locale's own character set.
  bind_textdomain_codeset(kMessageDomain, "UTF-8");
  // The system's reasons (strerror) come from the C library's own catalogue.
  bind_textdomain_codeset("libc", "UTF-8");
  textdomain(kMessageDomain);
}

std::string LocaleFolderBesideProgram() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without /proc, gettext's own default folder is searched.
  if (error) {
    return {};
  }
  return (program.parent_path().parent_path() / "share" / "locale").string();
}

}  // namespace quorvane
