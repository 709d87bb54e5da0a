/*
 * Accepts loopback connections on the calling thread and gives each one a detached thread, which
 * opens the matching connection to the target port, runs `carry` on the pair and then closes both.
 */
#include "loopback_relay.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int ConnectTo(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

void NoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

int RunLoopbackRelay(int listenPort, int targetPort, const char* program,
                     std::function<void(long number, int client, int server)> carry) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Lets a restarted relay bind its port again while old connections still linger in TIME_WAIT.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = Loopback(listenPort);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0) {
    std::perror(program);
    return 1;
  }
  std::printf("ready\n");
  // A piped stdout is block-buffered, so without the flush a waiting script would not see "ready".
  std::fflush(stdout);
  long accepted = 0;
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    // Counted on the accepting thread, so the numbers follow accept order, however the connection
    // threads are scheduled.
    const long number = ++accepted;
    std::thread([number, client, targetPort, carry] {
      const int server = ConnectTo(targetPort);
      if (server < 0) {
        close(client);
        return;
      }
      NoDelay(client);
      NoDelay(server);
      carry(number, client, server);
      // `carry` must be done with both descriptors, in its own threads too: a later connection may
      // reuse their numbers.
      close(server);
      close(client);
    }).detach();
  }
}
