// Under Wine a test cannot start a Linux process and keep its id: process_launcher.py, started
// outside Wine on the port that QUORVANE_TEST_LAUNCHER names, starts and stops them instead.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "support/child_process.h"

namespace quorvane::test {

namespace {

constexpr int kTerminate = 15;  // the Linux numbers, for processes that run there
constexpr int kKill = 9;

// Winsock must be started before any socket call. The static makes that happen once, on first use,
// and later calls get the remembered result.
bool WinsockReady() {
  static const bool ready = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

SOCKET LoopbackSocket(int port, bool bindInsteadOfConnect) {
  if (!WinsockReady()) return INVALID_SOCKET;
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return s;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(port));
  const auto* any = reinterpret_cast<const sockaddr*>(&address);
  const int result =
      bindInsteadOfConnect ? ::bind(s, any, sizeof address) : ::connect(s, any, sizeof address);
  if (result != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  return s;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Six characters and the terminating zero need seven bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// One request to the launcher; its reply line, empty when there is none.
std::string AskLauncher(const std::string& request) {
  const char* port = std::getenv("QUORVANE_TEST_LAUNCHER");
  // Without the variable there is no launcher: the empty reply makes Start give a pid of -1.
  if (port == nullptr) return {};
  const SOCKET s = LoopbackSocket(std::atoi(port), false);
  if (s == INVALID_SOCKET) return {};
  const std::string line = request + "\n";
  std::string reply;
  if (::send(s, line.data(), static_cast<int>(line.size()), 0) == static_cast<int>(line.size())) {
    char buffer[256];
    // TCP may deliver the reply in pieces, so reading goes on until a line feed arrives, the other
    // side closes or an error occurs.
    for (int n;
         reply.find('\n') == std::string::npos && (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) {
      reply.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::closesocket(s);
  return reply;
}

// The number after "key": in a reply; `otherwise` when it has none.
long long NumberIn(const std::string& reply, const std::string& key, long long otherwise) {
  const auto at = reply.find("\"" + key + "\": ");
  // The 4 covers the two quotes, the colon and the blank around the key. In {"pid": 42} the match
  // is at 1, so the number is read from 1 + 3 + 4 = 8.
  return at == std::string::npos ? otherwise : std::atoll(reply.c_str() + at + key.size() + 4);
}

}  // namespace

// Builds one request line, such as {"op": "start", "argv": ["a", "b"], "log": ""}, and keeps the
// process id from the reply. That id belongs to the launcher's side, so it is of use only in
// further requests to the launcher, not in Windows process calls.
ChildProcess ChildProcess::Start(const std::vector<std::string>& argv, const std::string& logPath) {
  std::string request = "{\"op\": \"start\", \"argv\": [";
  for (std::size_t i = 0; i < argv.size(); ++i) request += (i ? ", " : "") + JsonString(argv[i]);
  request += "], \"log\": " + JsonString(logPath) + "}";
  ChildProcess child;
  child.pid_ = static_cast<pid_t>(NumberIn(AskLauncher(request), "pid", -1));
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_) {
  other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The process held so far is stopped first; once pid_ is overwritten, nothing here could reach
    // it.
    Stop();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  Stop();
}

bool ChildProcess::Running() {
  if (pid_ <= 0) return false;
  const std::string reply =
      AskLauncher("{\"op\": \"poll\", \"pid\": " + std::to_string(pid_) + "}");
  // Any other reply, an empty one included, counts as ended. The id is then forgotten, and status_
  // is -1 unless the reply carries a status.
  if (reply.find("\"running\": true") != std::string::npos) return true;
  status_ = static_cast<int>(NumberIn(reply, "status", -1));
  pid_ = -1;
  return false;
}

void ChildProcess::Signal(int signalNumber) const {
  if (pid_ > 0) {
    (void)AskLauncher("{\"op\": \"signal\", \"pid\": " + std::to_string(pid_) +
                      ", \"signal\": " + std::to_string(signalNumber) + "}");
  }
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Running comes before the deadline check, so even a limit of zero polls once. Each poll is a
  // connection of its own to the launcher.
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

int ChildProcess::Stop(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_;
  Signal(kTerminate);
  // Wait gives -1 for a timeout but also for an unknown status; only a pid_ that is still set
  // means the process has to be killed.
  if (Wait(grace) == -1 && pid_ > 0) {
    Signal(kKill);
    (void)Wait(std::chrono::seconds(10));
  }
  return status_;
}

int FreeLoopbackPort() {
  // Binding to port 0 lets the system pick a port, which getsockname then reports. The socket is
  // closed before returning so that a server can bind the port.
  const SOCKET s = LoopbackSocket(0, true);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in address{};
  int length = sizeof address;
  const int port = ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0
                       ? ntohs(address.sin_port)
                       : -1;
  ::closesocket(s);
  return port;
}

bool WaitForLoopbackPort(int port, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // A successful connection is proof enough that something listens; it is closed without sending
    // anything.
    const SOCKET s = LoopbackSocket(port, false);
    if (s != INVALID_SOCKET) {
      ::closesocket(s);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool UnderWine() {
  // Wine's ntdll exports this function and Windows' own does not.
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Under Linux's /tmp, which Wine shows as Z:\tmp, so that the servers the launcher starts find
// the same folder under its Linux name.
std::string MakeTempFolder(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path base = fs::exists("Z:/tmp") ? fs::path("Z:/tmp") : fs::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = base / (prefix + "-" + std::to_string(random()));
    std::error_code error;
    // create_directory returns false for a folder that already exists, so a name already taken
    // leads to another try with a new number. generic_string gives forward slashes, which suit the
    // "/" that tests append.
    if (fs::create_directory(folder, error)) return folder.generic_string();
  }
  return {};
}

}  // namespace quorvane::test
