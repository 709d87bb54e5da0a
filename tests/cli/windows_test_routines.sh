# shellcheck shell=bash
# Shell routines of the tests that run quorvane-cli.exe under wine64; the sourcing script sets
# $wine_run and $cli.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for_port() {
  for _ in $(seq 100); do
    if python3 -c "import socket, sys; socket.create_connection(('127.0.0.1', $1), 1)" 2>/dev/null; then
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
