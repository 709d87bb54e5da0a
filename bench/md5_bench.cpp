// What reading a file again for its MD5 costs, as the check does when the file changed under the
// download: hashes a file of the given size through that reading, and prints the rate and time.
//
//   md5_bench [MIB]     (default 1024: a 1 GiB download)
//
// The file is written first, so it is in the page cache, as a file just downloaded is. Output,
// one line: MiB, seconds (best of three), MB/s (10^6 bytes), calls of the keep-painted routine.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "download/md5_check.h"

int main(int argc, char** argv) {
  using namespace quorvane;
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 1024;
  if (argc > 2 || mebibytes <= 0) {
    std::fprintf(stderr, "usage: %s [MIB]\n", argv[0]);
    return 2;
  }
  char path[] = "/tmp/quorvane-md5-bench-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) {
    std::perror("md5_bench");
    return 1;
  }
  ::close(fd);
  {
    std::mt19937_64 generator(1);
    std::vector<std::uint64_t> block(1024 * 1024 / sizeof(std::uint64_t));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < mebibytes; ++i) {
      for (std::uint64_t& word : block) word = generator();
      out.write(reinterpret_cast<const char*>(block.data()),
                static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
    }
  }

  double best = 0;
  long calls = 0;
  for (int run = 0; run < 3; ++run) {
    long runCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    const Text md5 = FileMd5(LocalPath{path}, TargetLinks::kRefuse, [&] { ++runCalls; });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (md5.empty()) {
      std::fprintf(stderr, "md5_bench: cannot read %s\n", path);
      ::unlink(path);
      return 1;
    }
    if (run == 0 || seconds < best) {
      best = seconds;
      calls = runCalls;
    }
  }
  ::unlink(path);
  const double bytes = static_cast<double>(mebibytes) * 1024 * 1024;
  std::printf("%ld MiB  %.3f s  %.0f MB/s  %ld keep-painted calls\n", mebibytes, best,
              bytes / best / 1e6, calls);
  return 0;
}
