#!/ usr / bin / env python3
r"""A stand-in for the resolving service, for tests and for trying the program out.

It listens on 127.0.0.1 only and answers

    GET /baidu/?url=<share link>

where the share link is the rest of the request target as it arrived (when that is not a
known link, its percent-decoded form is tried too). Replies are JSON-like texts written the
way the real service writes them: members as `"key": "value"` with one blank after each
colon and after each separating comma, every value a quoted string, non-ASCII characters of
the name as \uXXXX escapes. Each request target is printed to standard output as one line
`request <target>`, so a test can check what was sent; every reply of a file it serves itself
is followed by a line `served <address number> <bytes sent>`.

Options:
  --port P              port on 127.0.0.1 (default 8090)
  --download-base URL   where the download addresses point: an address is URL followed
                        directly by the percent-encoded (UTF-8) file name, e.g. an nginx
                        serving the sample file's folder (default http://127.0.0.1:8091/)
  --sample-file PATH    the file that the sample link describes: its real name, size and
                        MD5 are reported. Without it the sample link describes a made-up
                        file "样例文件.bin" of 1048576 zero bytes.
  --lifetime SECONDS    exit by itself after this many seconds (default 3600; 0: no limit)
  --expire-after-bytes N, --expire-after-seconds T
                        for the expiring links below: an address stops working once N bytes
                        were served under it, or T seconds after it was handed out (0: never)
  --expired-answer KIND what an expired address answers: 403 (default), 404, 410 or page (a
                        200 sign-in page in text/html)
  --share-folder DIR    the folder behind the test-folder links below (without it, those
                        links are unknown)

Known links (all https://pan.baidu.com/s/<code>; "addr" is the download base followed by
the file name):

  code                  reply
  1qYsAmpL              the sample file (the desktop program's sample link):
                        {"name": <\u-escaped name>, "size": <bytes>, "download": addr,
                         "md5": <md5>, "status": "ok"}
  test-other-order      {"md5", "download", "name", "size", "status"}: name 另一个文件.txt,
                        size 2048, md5 0123456789abcdef0123456789abcdef, addr
  test-md5-last         {"name", "size", "download", "md5"}: md5 is the last member
  test-size-last        {"name", "download", "md5", "size"}: size is the last member (4096)
  test-escaped-slash    the download address written as http:\/\/127.0.0.1\/a.bin
  test-name-parent      name "../../.profile"
  test-name-absolute    name "\/etc\/x" (decodes to /etc/x)
  test-name-backslash   name "a\\b" (decodes to a\b)
  test-name-dotdot      name ".."
  test-name-control     name "a\u0009b\u000ac" (a, tab, b, line feed, c)
  test-name-trail-byte  name "\u6dfa.txt" (淺.txt; its second byte in code page 936 is "\")
  test-name-hangul      the sample file under the name "\ud55c\uad6d\uc5b4.mp4" (한국어.mp4,
                        which code page 936 cannot hold)
  test-sample-named/NAME  the sample file under NAME, the rest of the link percent-decoded
                        (test-sample-named/What%3F.mp4: "What?.mp4")
  test-folder/NAME      the file DIR/NAME of --share-folder, the rest of the link
                        percent-decoded, with its real size and MD5 (worked out at each
                        resolve) and addr. NAME must be a plain file right in DIR: a name
                        with a slash or a backslash, ".", "..", a symbolic link or anything
                        else answers as an unknown link does.
  test-broken-empty     status 200 and an empty body
  test-broken-html      an HTML error page
  test-broken-truncated a reply cut off inside the name
  test-broken-name      a name ending in an unpaired backslash; the other members are fine
  test-broken-drop      the connection is closed without any reply
  test-expiring         the sample file (--sample-file required), served by this stand-in
                        itself at /files/<n>/<name> with byte ranges: every resolve hands out
                        a new address n, which expires as the options above say
  test-expiring-resized the same, but every resolve after the first states a size one byte
                        larger (another file)
  test-expiring-then-down  the same, but every resolve after the first is a connection closed
                        without any reply (the service is down)

Any other link: {"errno": "-1", "message": "unknown link"} (no member the program reads).
"""

import argparse
import hashlib
import http.server
import os
import sys
import threading
import time
import urllib.parse

SHARE_PREFIX = "https://pan.baidu.com/s/"
SAMPLE_CODE = "1qYsAmpL"
SAMPLE_NAMED = SHARE_PREFIX + "test-sample-named/"
SHARE_FOLDER = SHARE_PREFIX + "test-folder/"
OTHER_NAME = "另一个文件.txt"
OTHER_MD5 = "0123456789abcdef0123456789abcdef"


def escape_name(name):
    """JSON-style: non-ASCII as \\uXXXX (UTF-16 units), quote and backslash escaped."""
    out = []
    for ch in name:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ord(ch) < 0x20 or ord(ch) > 0x7E:
            data = ch.encode("utf-16-le")
            for i in range(0, len(data), 2):
                out.append("\\u%04x" % int.from_bytes(data[i:i + 2], "little"))
        else:
            out.append(ch)
    return "".join(out)


def reply(*members):
    """Members as (key, already-escaped value) pairs, in the order given."""
    return "{" + ", ".join('"%s": "%s"' % member for member in members) + "}"


def sample_description(sample_file):
    if sample_file:
        md5 = hashlib.md5()
        with open(sample_file, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                md5.update(block)
        return os.path.basename(sample_file), os.path.getsize(sample_file), md5.hexdigest()
    size = 1048576
    return "样例文件.bin", size, hashlib.md5(bytes(size)).hexdigest()


def build_replies(download_base, sample_file):
    def addr(name):
        return download_base + urllib.parse.quote(name)

    name, size, md5 = sample_description(sample_file)
    other = escape_name(OTHER_NAME)

    def named(raw_name):
        """A complete reply whose name member is written exactly as given."""
        return reply(("name", raw_name), ("size", "10"), ("download", addr("named.bin")),
                     ("md5", OTHER_MD5), ("status", "ok"))

    replies = {
SAMPLE_CODE:
  reply(("name", escape_name(name)), ("size", str(size)), ("download", addr(name)), ("md5", md5),
        ("status", "ok")),
      "test-other-order" : reply(("md5", OTHER_MD5), ("download", addr(OTHER_NAME)),
                                 ("name", other), ("size", "2048"), ("status", "ok")),
                           "test-md5-last"
      : reply(("name", other), ("size", "2048"), ("download", addr(OTHER_NAME)),
              ("md5", OTHER_MD5)),
        "test-size-last" : reply(("name", other), ("download", addr(OTHER_NAME)),
                                 ("md5", OTHER_MD5), ("size", "4096")),
                           "test-escaped-slash"
      : reply(("name", other), ("size", "2048"), ("download", "http:\\/\\/127.0.0.1\\/a.bin"),
              ("md5", OTHER_MD5), ("status", "ok")),
        "test-name-parent" : named("../../.profile"),
                             "test-name-absolute" : named("\\/etc\\/x"),
                                                    "test-name-backslash" : named("a\\\\b"),
                                                                            "test-name-dotdot"
      : named(".."),
        "test-name-control" : named("a\\u0009b\\u000ac"),
                              "test-name-trail-byte" : named("\\u6dfa.txt"),
                                                       "test-name-hangul"
      : reply(("name", "\\ud55c\\uad6d\\uc5b4.mp4"), ("size", str(size)), ("download", addr(name)),
              ("md5", md5), ("status", "ok")),
        "test-broken-empty" : "",
                              "test-broken-html"
      : "<html><body><h1>502 Bad Gateway</h1></body></html>",
        "test-broken-truncated" : '{"name": "\\u6837\\u4f8b',
                                  "test-broken-name"
      : reply(("name", "abc\\"), ("size", "2048"), ("download", addr(OTHER_NAME)),
              ("md5", OTHER_MD5), ("status", "ok")),
    }
    return {SHARE_PREFIX + code: body for code, body in replies.items()}


def sample_named_reply(download_base, sample_file, given_name):
    name, size, md5 = sample_description(sample_file)
    return reply(("name", escape_name(given_name)), ("size", str(size)),
                 ("download", download_base + urllib.parse.quote(name)), ("md5", md5),
                 ("status", "ok"))


def file_md5(path):
    md5 = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            md5.update(block)
    return md5.hexdigest()


def share_folder_reply(download_base, folder, name):
    """The reply for folder/name, or None when name is not a plain file right in folder."""
    if not folder or name in ("", ".", "..") or "/" in name or "\\" in name or "\0" in name:
        return None
    path = os.path.join(folder, name)
    # A link could lead out of the folder; only what is really there is shared.
    if os.path.islink(path) or not os.path.isfile(path):
        return None
    return reply(("name", escape_name(name)), ("size", str(os.path.getsize(path))),
                 ("download", download_base + urllib.parse.quote(name)), ("md5", file_md5(path)),
                 ("status", "ok"))


OUTPUT_LOCK = threading.Lock()


def say(line):
    """One whole line on standard output, never mixed with another thread's."""
    with OUTPUT_LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


EXPIRING = SHARE_PREFIX + "test-expiring"
FILES_PREFIX = "/files/"


class ExpiringAddresses:
    """The addresses of the expiring links: one per resolve, each with the bytes served under it
    and the time it was handed out."""

    def __init__(self, port, sample_file, after_bytes, after_seconds, answer):
        self.port = port
        self.sample_file = sample_file
        self.after_bytes = after_bytes
        self.after_seconds = after_seconds
        self.answer = answer
        self.lock = threading.Lock()
        self.handed_out = []  # [bytes served, monotonic time handed out]
        # Worked out once: hashing a large sample at every resolve would be most of its time.
        self.description = sample_description(sample_file)

    def new_address(self):
        with self.lock:
            self.handed_out.append([0, time.monotonic()])
            number = len(self.handed_out)
        name = os.path.basename(self.sample_file)
        return "http://127.0.0.1:%d%s%d/%s" % (self.port, FILES_PREFIX, number,
                                               urllib.parse.quote(name))

    def expired(self, number):
        with self.lock:
            served, since = self.handed_out[number - 1]
        return ((self.after_bytes > 0 and served >= self.after_bytes) or
                (self.after_seconds > 0 and time.monotonic() - since >= self.after_seconds))

    def served(self, number, count):
        with self.lock:
            self.handed_out[number - 1][0] += count

    def known(self, number):
        with self.lock:
            return 1 <= number <= len(self.handed_out)


def expiring_reply(addresses, link):
    """The reply to a resolve of an expiring link, or None when the service is to be down."""
    first = not addresses.handed_out
    if link == EXPIRING + "-then-down" and not first:
        return None
    name, size, md5 = addresses.description
    if link == EXPIRING + "-resized" and not first:
        size += 1
    return reply(("name", escape_name(name)), ("size", str(size)),
                 ("download", addresses.new_address()), ("md5", md5), ("status", "ok"))


def parse_range(header, size):
    """First and last byte of a "bytes=a-b" or "bytes=a-" header, or None."""
    if not header.startswith("bytes="):
        return None
    first, _, last = header[len("bytes="):].partition("-")
    try:
        first = int(first)
        last = int(last) if last else size - 1
    except ValueError:
        return None
    return first, min(last, size - 1)


UNKNOWN_REPLY = reply(("errno", "-1"), ("message", "unknown link"))


class Handler(http.server.BaseHTTPRequestHandler):
    replies = {}
    download_base = ""
    sample_file = ""
    share_folder = ""
    addresses = None
    prefix = "/baidu/?url="
    protocol_version = "HTTP/1.1"

    def drop(self):
        self.close_connection = True
        self.connection.shutdown(2)

    def send_body(self, status, body, content_type="text/html; charset=utf-8"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self):
        number_text, _, _ = self.path[len(FILES_PREFIX):].partition("/")
        number = int(number_text) if number_text.isdigit() else 0
        if not self.addresses or not self.addresses.known(number):
            self.send_body(404, b"not found")
            return
        if self.addresses.expired(number):
            answer = self.addresses.answer
            if answer == "page":
                self.send_body(200, b"<html><body>Please sign in again.</body></html>")
            else:
                self.send_body(int(answer), b"<html><body>This link has expired.</body></html>")
            return
        size = os.path.getsize(self.sample_file)
        asked = parse_range(self.headers.get("Range", ""), size)
        if asked is None or asked[0] >= size or asked[0] > asked[1]:
            self.send_response(416)
            self.send_header("Content-Range", "bytes */%d" % size)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        first, last = asked
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        self.send_header("Content-Length", str(last - first + 1))
        self.end_headers()
        sent = 0
        with open(self.sample_file, "rb") as f:
            f.seek(first)
            left = last - first + 1
            try:
                while left > 0:
                    block = f.read(min(left, 1 << 16))
                    if not block:
                        break
                    self.wfile.write(block)
                    self.addresses.served(number, len(block))
                    sent += len(block)
                    left -= len(block)
            finally:
                say("served %d %d" % (number, sent))

    def do_GET(self):
        say("request " + self.path)
        if self.path.startswith(FILES_PREFIX):
            try:
                self.serve_file()
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True
            return
        if not self.path.startswith(self.prefix):
            self.send_body(404, b"not found")
            return
        link = self.path[len(self.prefix):]
        if link not in self.replies:
            link = urllib.parse.unquote(link)
        if link == SHARE_PREFIX + "test-broken-drop":
            self.drop()
            return
        if link.startswith(EXPIRING) and self.addresses:
            body = expiring_reply(self.addresses, link)
            if body is None:
                self.drop()
                return
        elif link.startswith(SAMPLE_NAMED):
            body = sample_named_reply(self.download_base, self.sample_file,
                                      link[len(SAMPLE_NAMED):])
        else:
            body = None
            if link.startswith(SHARE_FOLDER):
                body = share_folder_reply(self.download_base, self.share_folder,
                                          link[len(SHARE_FOLDER):])
            if body is None:
                body = self.replies.get(link, UNKNOWN_REPLY)
        self.send_body(200, body.encode("ascii"))

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Stand-in resolving service on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8090)
    parser.add_argument("--download-base", default="http://127.0.0.1:8091/")
    parser.add_argument("--sample-file", default="")
    parser.add_argument("--lifetime", type=float, default=3600)
    parser.add_argument("--expire-after-bytes", type=int, default=0)
    parser.add_argument("--expire-after-seconds", type=float, default=0)
    parser.add_argument("--expired-answer", choices=["403", "404", "410", "page"], default="403")
    parser.add_argument("--share-folder", default="")
    args = parser.parse_args()

    Handler.replies = build_replies(args.download_base, args.sample_file)
    Handler.download_base = args.download_base
    Handler.sample_file = args.sample_file
    Handler.share_folder = args.share_folder
    if args.sample_file:
        Handler.addresses = ExpiringAddresses(args.port, args.sample_file, args.expire_after_bytes,
                                              args.expire_after_seconds, args.expired_answer)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    if args.lifetime > 0:
        timer = threading.Timer(args.lifetime, lambda: os._exit(0))
        timer.daemon = True
        timer.start()
    print("stand-in resolver on http://127.0.0.1:%d%s" % (args.port, Handler.prefix),
          flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
