// Runs command lines on this program's console and reports what the console shows: the text
// as the console itself holds it, read back from its screen buffer, not the bytes a program
// wrote. The console's output code page is set to 437, which holds no Chinese.
//
//   console_readback.exe REPORT COMMAND_LINE...
//
// Each command line runs in turn, to its end; then every row of the screen buffer up to the
// cursor goes to the file REPORT as a line of UTF-8, without its trailing blanks. Exits with
// the last command's exit code, 99 when something here fails.
#include <windows.h>

#include <string>

namespace {

constexpr int kFailed = 99;
constexpr DWORD kCommandTimeoutMs = 120000;

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                          nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), bytes,
                        nullptr, nullptr);
  return out;
}

// Runs `commandLine` on this console, its standard handles the console's; its exit code, or
// kFailed.
int Run(std::wstring commandLine, HANDLE console) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = console;
  startup.hStdError = console;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return kFailed;
  }
  DWORD exitCode = kFailed;
  if (::WaitForSingleObject(process.hProcess, kCommandTimeoutMs) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.hProcess, &exitCode)) {
    ::TerminateProcess(process.hProcess, kFailed);
    exitCode = kFailed;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return static_cast<int>(exitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return kFailed;
  SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
  HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE || !::SetConsoleOutputCP(437)) return kFailed;
  // Rows wide enough that no line of the test wraps.
  ::SetConsoleScreenBufferSize(console, COORD{240, 200});

  int exitCode = kFailed;
  for (int i = 2; i < argc; ++i) exitCode = Run(argv[i], console);

  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!::GetConsoleScreenBufferInfo(console, &screen)) return kFailed;
  std::string report;
  for (SHORT row = 0; row <= screen.dwCursorPosition.Y; ++row) {
    std::wstring line(static_cast<std::size_t>(screen.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(console, line.data(), static_cast<DWORD>(line.size()),
                                  COORD{0, row}, &read);
    line.resize(read);
    line.erase(line.find_last_not_of(L' ') + 1);
    report += Utf8(line) + "\n";
  }
  HANDLE file = ::CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (file == INVALID_HANDLE_VALUE ||
      !::WriteFile(file, report.data(), static_cast<DWORD>(report.size()), &written, nullptr)) {
    return kFailed;
  }
  ::CloseHandle(file);
  return exitCode;
}
