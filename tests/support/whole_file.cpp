/*
 * Reads and writes files in one go and in binary mode, so line ends and zero bytes pass unchanged;
 * the Bytes overloads go through the text ones.
 */
#include "support/whole_file.h"

#include <fstream>
#include <iterator>

namespace quorvane::test {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes ReadWholeFileBytes(const std::string& path) {
  const std::string contents = ReadWholeFile(path);
  return {contents.begin(), contents.end()};
}

void WriteWholeFile(const std::string& path, std::string_view contents) {
  // A file that cannot be opened raises nothing: the write is then silently without effect.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void WriteWholeFile(const std::string& path, const Bytes& contents) {
  WriteWholeFile(path,
                 std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

}  // namespace quorvane::test
