// A link that drops connections, for bench/run-flaky-bench: a TCP proxy on loopback that closes
// each connection once it has carried a given number of bytes towards the client, as a mobile
// or Wi-Fi link does now and then in the middle of a reply.
//
//   flaky_link LISTEN_PORT TARGET_PORT CUT_BYTES
//
// Listens on 127.0.0.1:LISTEN_PORT and joins each connection to 127.0.0.1:TARGET_PORT. After
// CUT_BYTES bytes towards the client (status lines and headers count too) both sides are shut
// down, whatever was on its way. It prints "ready" once it listens, and runs until it is killed.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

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

void Join(int client, int targetPort, std::size_t cutBytes) {
  const int server = ConnectTo(targetPort);
  if (server < 0) {
    close(client);
    return;
  }
  const int on = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  std::thread up(Copy, client, server, static_cast<std::size_t>(-1), server);
  Copy(server, client, cutBytes, client);
  up.join();
  close(server);
  close(client);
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

  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(listenPort));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0) {
    std::perror("flaky_link");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    std::thread(Join, client, targetPort, cutBytes).detach();
  }
}
