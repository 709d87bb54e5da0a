#include <windows.h>

#include <cwchar>
#include <string>

#include "text/code_page.h"
#include "wingui/desktop_program.h"

// The resolving service's base address is a build setting. Only the build that the tests
// drive may take it from the environment instead, so that a test can point it at a stand-in
// service on a port of its choosing.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
#ifdef PROGRAM_RESOLVER_BASE_VARIABLE
  if (const wchar_t* base = _wgetenv(L"" PROGRAM_RESOLVER_BASE_VARIABLE); base != nullptr) {
    const std::wstring wide(base);
    return quorvane::RunDesktopProgram(
        quorvane::Cp936FromUtf16(std::u16string(wide.begin(), wide.end())));
  }
#endif
  return quorvane::RunDesktopProgram(PROGRAM_RESOLVER_BASE);
}
