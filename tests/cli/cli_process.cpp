/*
 * Runs the program under test as a child process, started through a shell line that sends its
 * output streams to two files in a fresh temporary folder. Waiting turns the raw wait status into
 * an exit code and reads both files back. The Run functions differ mainly in the wrapper command
 * put before the program: none, env, or Python's pseudo-terminal.
 */
#include "cli_process.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

namespace quorvane::test {

CliProcess::CliProcess(const std::vector<std::string>& args,
                       const std::vector<std::string>& wrapper)
    : folder_(MakeTempFolder("quorvane-cli-run")) {
  std::vector<std::string> command = wrapper;
  command.push_back(QUORVANE_CLI_PATH);
  command.insert(command.end(), args.begin(), args.end());
  // The shell only redirects and then becomes the program, so the pid is the program's. A proxy
  // in the environment must not take the loopback requests, and the messages are English
  // whatever the user's language, unless the wrapper chooses another.
  std::vector<std::string> argv = {
      "sh",
      "-c",
      "unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY LANGUAGE; "
      "export LC_ALL=C; "
      "out=$1 err=$2; shift 2; exec \"$0\" \"$@\" >\"$out\" 2>\"$err\"",
      command[0],
      folder_ + "/out",
      folder_ + "/err"};
  // The shell takes command[0] as $0 and drops the two file names with shift, so "$@" is exactly
  // these words and arguments with spaces stay whole.
  argv.insert(argv.end(), command.begin() + 1, command.end());
  process_ = ChildProcess::Start(argv);
}

CliProcess::~CliProcess() {
  // The process must end before its output folder is removed.
  process_.Stop();
  std::filesystem::remove_all(folder_);
}

CliResult CliProcess::Wait(std::chrono::milliseconds limit) {
  CliResult result;
  const int status = process_.Wait(limit);
  if (status != -1) {
    // A process ended by SIGKILL (9) gives 137, as a shell would report it. On a timeout the code
    // stays -1, and the output written so far is still read.
    result.exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  result.out = ReadWholeFile(folder_ + "/out");
  result.err = ReadWholeFile(folder_ + "/err");
  return result;
}

CliResult RunCli(const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  CliProcess process(args);
  return process.Wait(limit);
}

CliResult RunCliWith(const std::vector<std::string>& environment,
                     const std::vector<std::string>& args) {
  std::vector<std::string> wrapper = {"env"};
  wrapper.insert(wrapper.end(), environment.begin(), environment.end());
  CliProcess process(args, wrapper);
  return process.Wait();
}

CliResult RunCliOnTerminal(const std::vector<std::string>& args) {
  // pty.spawn returns a wait status with the exit code in its high byte: 768 >> 8 is 3.
  CliProcess process(args,
                     {"python3", "-c", "import pty, sys; sys.exit(pty.spawn(sys.argv[1:]) >> 8)"});
  return process.Wait(std::chrono::seconds(60));
}

CliResult RunCliWithStderrOnTerminal(const std::vector<std::string>& args) {
  // The inner sh runs on the pseudo-terminal and redirects only stdout, so stderr still reaches
  // the terminal.
  CliProcess process(
      args, {"python3", "-c", "import pty, sys; sys.exit(pty.spawn(sys.argv[1:]) >> 8)", "sh", "-c",
             "exec \"$0\" \"$@\" >/dev/null"});
  return process.Wait(std::chrono::seconds(60));
}

std::string TestLocales(const std::string& name) {
  struct Folder {
    std::string path = MakeTempFolder("quorvane-cli-locales");
    ~Folder() { std::filesystem::remove_all(path); }
  };
  static const Folder folder;
  const std::string locale = folder.path + "/" + name;
  if (!std::filesystem::exists(locale)) {
    // "zh_CN.GBK" splits into the source zh_CN and the character map GBK.
    const std::size_t dot = name.find('.');
    ChildProcess localedef = ChildProcess::Start(
        {"localedef", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), locale});
    const int status = localedef.Wait(std::chrono::seconds(120));
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      // A half-made locale left here would pass the exists check at the next call.
      std::filesystem::remove_all(locale);
      return {};
    }
  }
  return folder.path;
}

long long FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_size : -1;
}

std::string Pattern(std::size_t size) {
  // The seed is fixed, so equal sizes give equal bytes. Bits 16 to 23 are used because the lowest
  // bits of such a generator repeat after a few steps.
  std::string data(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : data) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 16);
  }
  return data;
}

}  // namespace quorvane::test
