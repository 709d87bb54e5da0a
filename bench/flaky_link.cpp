// A link that drops connections, for bench/run-flaky-bench: a TCP proxy on loopback that closes
// each connection once it has carried a given number of bytes towards the client, as a mobile
// or Wi-Fi link does now and then in the middle of a reply.
//
//   flaky_link LISTEN_PORT TARGET_PORT CUT_BYTES
//
// Listens on 127.0.0.1:LISTEN_PORT and joins each connection to 127.0.0.1:TARGET_PORT. After
// CUT_BYTES bytes towards the client (status lines and headers count too) both sides are shut
// down, whatever was on its way. It prints "ready" once it listens, and runs until it is killed.

#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "loopback_relay.h"

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

bool SendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = send(fd, bytes, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies `from` to `to` until either side ends or `limit` bytes have passed; then ends both
// connections, which also wakes the copy in the other direction.
void Copy(int from, int to, std::size_t limit, int other) {
  std::vector<char> bytes(kReadBytes);
  std::size_t passed = 0;
  while (passed < limit) {
    const ssize_t got = recv(from, bytes.data(), std::min(bytes.size(), limit - passed), 0);
    if (got <= 0 || !SendAll(to, bytes.data(), static_cast<std::size_t>(got))) break;
    passed += static_cast<std::size_t>(got);
  }
  shutdown(from, SHUT_RDWR);
  shutdown(other, SHUT_RDWR);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s LISTEN_PORT TARGET_PORT CUT_BYTES\n", argv[0]);
    return 2;
  }
  const int listenPort = std::atoi(argv[1]);
  const int targetPort = std::atoi(argv[2]);
  const auto cutBytes = static_cast<std::size_t>(std::atoll(argv[3]));

  return RunLoopbackRelay(
      listenPort, targetPort, "flaky_link", [cutBytes](long, int client, int server) {
        std::thread up(Copy, client, server, static_cast<std::size_t>(-1), server);
        Copy(server, client, cutBytes, client);
        up.join();
      });
}
