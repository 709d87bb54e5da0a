#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "cli/user_language.h"
#include "text/wide_text.h"

// The program's texts are UTF-8, as on Linux (a console gets them as UTF-16), and the arguments
// are taken as wide characters, since the narrow ones are in the ANSI code page and lose what it
// cannot hold. The messages are in the user's language, from the catalogues the program carries.
int main() {
  quorvane::UseUserLanguage();
  // Bytes out as they are: fetch writes a page's body to stdout, which text mode would change,
  // and lines end as on Linux.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; wide != nullptr && i < count; ++i)
    arguments.push_back(quorvane::Utf8FromWide(wide[i]));
  ::LocalFree(wide);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return quorvane::RunCli(static_cast<int>(arguments.size()), argv.data());
}
