# shellcheck shell=bash
# Shell routines of the tests that run quorvane-cli.exe under wine64; the sourcing script sets
# $wine_run and $cli.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# COUNT free ports on the loopback, one a line, from one Python: each start takes a second here.
free_ports() {
  python3 -c '
import socket, sys
held = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in held:
    s.bind(("127.0.0.1", 0))
print("\n".join(str(s.getsockname()[1]) for s in held))' "$1"
}

free_port() {
  free_ports 1
}

wait_for_port() {
  for _ in $(seq 100); do
    if (: <"/dev/tcp/127.0.0.1/$1") 2>/dev/null; then
      return 0
    fi
    sleep 0.1
  done
  fail "nothing listens on port $1"
}

# A bound on every run, so that a download left waiting fails here rather than at the test's
# time-out.
# shellcheck disable=SC2154  # set by the sourcing script
run_cli() {
  timeout 60 "$wine_run" "$cli" "$@"
}
