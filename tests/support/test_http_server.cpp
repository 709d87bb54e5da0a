// Starts http_test_server.py and talks to it through files: the reply script it reads again
// when it changes, and the folder where it saves each request.
#include "support/test_http_server.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "support/whole_file.h"

namespace quorvane::test {

namespace {

namespace fs = std::filesystem;

// Every byte becomes one character U+0000..U+00FF, as the server reads it back.
std::string JsonString(const std::string& bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE4 would be negative, and %04x would print eight
    // digits instead of four.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string ReplyJson(const TestHttpServer::Reply& r) {
  std::ostringstream json;
  json << "{\"status\": " << r.status << ", \"reason\": " << JsonString(r.reason)
       << ", \"body\": " << JsonString(r.body) << ", \"headers\": [";
  for (std::size_t i = 0; i < r.headers.size(); ++i) {
    json << (i ? ", " : "") << "[" << JsonString(r.headers[i].first) << ", "
         << JsonString(r.headers[i].second) << "]";
  }
  json << "]";
  // From here on a key is written only when its field differs from the default, so a plain reply
  // leaves the matching and timing keys out altogether.
  if (!r.method.empty()) json << ", \"method\": " << JsonString(r.method);
  if (!r.path.empty()) json << ", \"path\": " << JsonString(r.path);
  if (!r.range.empty()) json << ", \"range\": " << JsonString(r.range);
  if (r.connection > 0) json << ", \"connection\": " << r.connection;
  if (r.repeat) json << ", \"repeat\": true";
  if (r.padTo > 0) json << ", \"pad_to\": " << r.padTo;
  if (r.noLength) json << ", \"no_length\": true";
  if (!r.raw.empty()) json << ", \"raw\": " << JsonString(r.raw);
  if (r.delayMs > 0) json << ", \"delay_ms\": " << r.delayMs;
  // Compared with 0 inclusive, because -1 is the value for no stall and a stall after 0 bytes is a
  // real setting. The drop and cut counts below follow the same rule.
  if (r.stallAfterBytes >= 0) {
    json << ", \"stall_after_bytes\": " << r.stallAfterBytes << ", \"stall_ms\": " << r.stallMs;
  }
  if (r.chunkSize > 0) {
    json << ", \"chunk_size\": " << r.chunkSize << ", \"chunk_delay_ms\": " << r.chunkDelayMs;
  }
  if (r.dropAfterBytes >= 0) json << ", \"drop_after_bytes\": " << r.dropAfterBytes;
  if (r.close) json << ", \"close\": true";
  if (!r.file.empty()) json << ", \"file\": " << JsonString(r.file);
  if (r.cutAfterBodyBytes >= 0) json << ", \"cut_after_body_bytes\": " << r.cutAfterBodyBytes;
  json << "}";
  return json.str();
}

}  // namespace

TestHttpServer::TestHttpServer(const Options& options) {
  folder_ = MakeTempFolder("quorvane-http-test");
  // Without a folder there is nowhere for the script or the requests, so started() stays false.
  if (folder_.empty()) return;
  fs::create_directory(fs::path(folder_) / "requests");
  // Written before the server is started, so that its script file exists from the beginning. Until
  // a test sets replies the list is empty.
  Script({});
  const std::string server = std::string(QUORVANE_TEST_SUPPORT_DIR) + "/http_test_server.py";
  // Another process may take the free port before the server binds it: try a few.
  for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
    port_ = FreeLoopbackPort();
    std::vector<std::string> argv = {"python3",      server,
                                     "--port",       std::to_string(port_),
                                     "--script",     folder_ + "/script.json",
                                     "--record-dir", folder_ + "/requests",
                                     "--time-limit", std::to_string(options.timeLimitSeconds)};
    if (options.proxy) argv.emplace_back("--proxy");
    process_ = ChildProcess::Start(argv, folder_ + "/server.log");
    // The process is checked again after the port answers: if another program took the port, the
    // connection may have succeeded there while this server has already ended.
    started_ = process_.pid() > 0 && WaitForLoopbackPort(port_) && process_.Running();
  }
}

TestHttpServer::~TestHttpServer() {
  // The server writes into the folder, so it has to end before the folder is removed.
  process_.Stop();
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

std::string TestHttpServer::Url(const std::string& path) const {
  // The path must bring its own leading slash, since none is added after the port.
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestHttpServer::Script(const std::vector<Reply>& replies) {
  // The generation makes every script differ from the last, so the server starts afresh.
  std::string json = "{\"generation\": " + std::to_string(++generation_) + ", \"replies\": [";
  // The order is kept, because the first reply that fits a request is the one used.
  for (std::size_t i = 0; i < replies.size(); ++i)
    json += (i ? ",\n" : "\n") + ReplyJson(replies[i]);
  json += "]}\n";
  // Renamed into place, so that the server never reads half a script.
  const std::string part = folder_ + "/script.json.part";
  WriteWholeFile(part, json);
  // Both names are in the same folder, so the rename replaces the old script in one step. Requests
  // saved under earlier scripts stay where they are, and Requests() goes on returning them.
  fs::rename(part, folder_ + "/script.json");
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::vector<std::string> requests;
  // Files are numbered from 1 without gaps, as request-0001.bin, request-0002.bin and so on, so
  // the first missing number marks the end. The zeros are part of the name and must match what the
  // server writes.
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/request-%04d.bin", n);
    const std::string path = folder_ + "/requests" + name;
    if (!fs::exists(path)) return requests;
    requests.push_back(ReadWholeFile(path));
  }
}

}  // namespace quorvane::test
