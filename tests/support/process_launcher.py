#!/usr/bin/env python3
"""Starts and stops Linux processes for test programs that run under Wine.

A Windows program cannot start a Linux one and keep its id, yet the Windows tests need the
same loopback servers as the Linux ones (http_test_server.py, the stand-in, nginx). This
server, started by `scripts/test windows` outside Wine, does it for them. It listens on
127.0.0.1 only; each connection carries one request line of JSON and gets one reply line:

  {"op": "start", "argv": [...], "log": PATH}  ->  {"pid": N}   (-1: could not start)
  {"op": "signal", "pid": N, "signal": S}      ->  {}
  {"op": "poll", "pid": N}                     ->  {"running": true} or
                                                   {"running": false, "status": WAIT_STATUS}

Only processes it started are signalled or polled. Arguments and the log path given as
Wine's Z: drive ("Z:/tmp/x", "Z:\\tmp\\x", or "Z:/tmp/x" inside an argument) become the Linux
paths they stand for. When it
ends (SIGTERM, or after --lifetime seconds) it stops every child it still has.

Options: --port-file PATH (where the chosen port is written), --lifetime SECONDS (default 3600).
"""
import argparse
import json
import os
import re
import signal
import socketserver
import subprocess
import sys
import threading

children = {}
lock = threading.Lock()


def unix_path(arg):
    if len(arg) >= 3 and arg[0] in "zZ" and arg[1] == ":" and arg[2] in "/\\":
        return arg[2:].replace("\\", "/")
    # Paths inside an argument, e.g. a line of nginx configuration.
    return re.sub(r"(?<![A-Za-z])[zZ]:/", "/", arg)


def wait_status(code):
    return code << 8 if code >= 0 else -code


def start(request):
    argv = [unix_path(a) for a in request["argv"]]
    log = unix_path(request.get("log", ""))
    try:
        out = open(log, "ab") if log else subprocess.DEVNULL
    except OSError:
        return {"pid": -1}
    try:
        process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                   stderr=subprocess.STDOUT if log else subprocess.DEVNULL)
    except OSError:
        return {"pid": -1}
    finally:
        if log:
            out.close()
    with lock:
        children[process.pid] = process
    return {"pid": process.pid}


def dispatch(request):
    if request["op"] == "start":
        return start(request)
    with lock:
        process = children.get(request["pid"])
    if process is None:
        return {"running": False, "status": -1}
    if request["op"] == "signal":
        if process.poll() is None:
            process.send_signal(request["signal"])
        return {}
    code = process.poll()
    if code is None:
        return {"running": True}
    return {"running": False, "status": wait_status(code)}


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        line = self.rfile.readline()
        try:
            reply = dispatch(json.loads(line))
        except (ValueError, KeyError, TypeError):
            reply = {"error": "bad request"}
        self.wfile.write((json.dumps(reply) + "\n").encode())


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def stop_children(*_):
    with lock:
        # SIGTERM first, so that nginx stops its workers too; SIGKILL after 5 s.
        for process in children.values():
            if process.poll() is None:
                process.terminate()
        for process in children.values():
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=3600)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    signal.signal(signal.SIGTERM, stop_children)
    threading.Timer(args.lifetime, stop_children).start()
    with open(args.port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".part", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
