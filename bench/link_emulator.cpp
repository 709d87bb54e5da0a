// A long link on loopback, for bench/run-link-bench: a TCP proxy that holds every byte for a
// fixed time in each direction, so that a round trip costs twice that time.
//
//   link_emulator LISTEN_PORT TARGET_PORT DELAY_MS [RATE [EVERY FRACTION]]
//
// Listens on 127.0.0.1:LISTEN_PORT and joins each connection to 127.0.0.1:TARGET_PORT. With
// RATE (bytes a second), each connection carries at most that towards the client, evenly, with
// no credit for the time it stood idle: a per-connection cap without the burst that nginx's
// limit_rate grants every new request. With EVERY and FRACTION the line is uneven, as when a
// CDN hands some connections to a busy node or a carrier throttles one flow: the EVERY-th
// connection accepted, and every EVERY-th after it, is capped at FRACTION × RATE instead
// (`4 0.1`: connections 4, 8, 12, ... carry a tenth of the others). Connections are counted
// from 1 as the emulator accepts them, so a fresh emulator starts the count again. It
// prints "ready" once it listens, "delivered N" as each connection ends (the bytes it carried to
// the client, so that a bench can tell what crossed the line twice), and runs until it is
// killed. At most kQueueLimit bytes wait in
// each direction of a connection; a full queue stops reading, so TCP's flow control still works
// end to end.

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "loopback_relay.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadBytes = 64 * 1024;
constexpr std::size_t kQueueLimit = 8 * 1024 * 1024;
// The step of a capped connection: 8 ms at 2 MB/s.
constexpr std::size_t kPacedBytes = 16 * 1024;

struct Piece {
  Clock::time_point due;
  std::vector<char> bytes;  // empty: the sender closed its side
};

// One direction of one connection: a reader that stamps what arrives, a writer that sends it
// once its time has come.
class DelayLine {
 public:
  DelayLine(int from, int to, std::chrono::milliseconds delay, double rate)
      : from_(from), to_(to), delay_(delay), rate_(rate) {}

  void Read() {
    for (;;) {
      std::vector<char> bytes(kReadBytes);
      const ssize_t got = recv(from_, bytes.data(), bytes.size(), 0);
      bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return queued_ < kQueueLimit || broken_; });
      if (broken_) return;
      queued_ += bytes.size();
      const bool end = bytes.empty();
      pieces_.push_back({Clock::now() + delay_, std::move(bytes)});
      changed_.notify_all();
      if (end) return;
    }
  }

  void Write() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !pieces_.empty(); });
      const Clock::time_point due = pieces_.front().due;
      lock.unlock();
      std::this_thread::sleep_until(due);
      lock.lock();
      Piece piece = std::move(pieces_.front());
      pieces_.pop_front();
      queued_ -= piece.bytes.size();
      changed_.notify_all();
      lock.unlock();
      if (piece.bytes.empty()) {
        shutdown(to_, SHUT_WR);
        return;
      }
      if (!SendAll(piece.bytes)) {
        lock.lock();
        broken_ = true;
        changed_.notify_all();
        // The reader may be blocked in recv: ending the reading side wakes it.
        shutdown(from_, SHUT_RD);
        return;
      }
    }
  }

 private:
  bool SendAll(const std::vector<char>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      std::size_t size = bytes.size() - sent;
      if (rate_ > 0) {
        size = std::min(size, kPacedBytes);
        // Time spent idle earns nothing: the next piece goes no sooner than now.
        paceFree_ = std::max(paceFree_, Clock::now());
        std::this_thread::sleep_until(paceFree_);
        paceFree_ += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(size) / rate_));
      }
      const ssize_t n = send(to_, bytes.data() + sent, size, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
      delivered_ += static_cast<std::size_t>(n);
    }
    return true;
  }

 public:
  // Only once Write returned.
  [[nodiscard]] std::size_t Delivered() const { return delivered_; }

 private:
  int from_;
  int to_;
  std::chrono::milliseconds delay_;
  double rate_;
  Clock::time_point paceFree_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> pieces_;
  std::size_t queued_ = 0;
  bool broken_ = false;
  std::size_t delivered_ = 0;  // by the writer
};

void Carry(int client, int server, std::chrono::milliseconds delay, double rate) {
  DelayLine up(client, server, delay, 0);
  DelayLine down(server, client, delay, rate);
  std::thread upReader([&] { up.Read(); });
  std::thread upWriter([&] { up.Write(); });
  std::thread downReader([&] { down.Read(); });
  down.Write();
  downReader.join();
  upWriter.join();
  upReader.join();
  std::printf("delivered %zu\n", down.Delivered());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5 && argc != 7) {
    std::fprintf(stderr, "usage: %s LISTEN_PORT TARGET_PORT DELAY_MS [RATE [EVERY FRACTION]]\n",
                 argv[0]);
    return 2;
  }
  const int listenPort = std::atoi(argv[1]);
  const int targetPort = std::atoi(argv[2]);
  const std::chrono::milliseconds delay(std::atoi(argv[3]));
  const double rate = argc >= 5 ? std::atof(argv[4]) : 0;
  const long every = argc == 7 ? std::atol(argv[5]) : 0;
  const double fraction = argc == 7 ? std::atof(argv[6]) : 1;
  if (argc == 7 && (rate <= 0 || every < 1 || fraction <= 0)) {
    std::fprintf(stderr, "%s: an uneven line needs RATE > 0, EVERY >= 1 and FRACTION > 0\n",
                 argv[0]);
    return 2;
  }

  return RunLoopbackRelay(listenPort, targetPort, "link_emulator",
                          [delay, rate, every, fraction](long number, int client, int server) {
                            const bool slow = every > 0 && number % every == 0;
                            Carry(client, server, delay, slow ? fraction * rate : rate);
                          });
}
