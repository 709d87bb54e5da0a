#!/usr/bin/env bash
# quorvane-cli.exe under wine64 takes the system's proxy as the user's browser has it: a proxy
# of ours named in the user's Internet settings, or chosen by an automatic configuration
# script, carries the resolve and the download of `get`; -x, --noproxy and http_proxy still
# override it.
#
#   windows_system_proxy_test.sh QUORVANE_CLI_EXE WINE_RUN SUPPORT_DIR
#
# The settings live in a Wine prefix of this test's own (a copy of the run's), so no other test
# meets the proxy.
# The servers are Linux processes started here and stopped by their ids.
set -euo pipefail
cli=$1
wine_run=$2
support=$3

work=$(mktemp -d /tmp/quorvane-system-proxy-XXXXXX)
# A copy of the run's prefix where there is one.
"$support/clone-wine-prefix" "${WINEPREFIX:-${TMPDIR:-/tmp}/quorvane-wine-$(id -u)}" \
  "$work/prefix"
export WINEPREFIX="$work/prefix"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/cli/windows_test_routines.sh
source "$(dirname "$0")/windows_test_routines.sh"

# The Internet settings as Windows keeps them for the current user: a header (version, a
# counter, the kinds of setting in use), then the proxy list, its exceptions and the address
# of the configuration script, each a length and its characters.
set_internet_settings() { # KINDS PROXY BYPASS SCRIPT_URL
  local blob text
  blob=$(le32 0x46)$(le32 1)$(le32 "$1")
  shift
  for text in "$@"; do
    blob+=$(le32 ${#text})$(printf '%s' "$text" | od -An -tx1 | tr -d ' \n')
  done
  "$wine_run" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections' \
    /v DefaultConnectionSettings /t REG_BINARY /d "$blob$(printf '0%.0s' {1..64})" /f >/dev/null
}

# A number as four bytes in hexadecimal, the lowest first.
le32() {
  printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}

# One wine server for the whole test, as in scripts/test, started once the prefix is made.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine_run" cmd /c exit
  /usr/lib/wine/wineserver -w
fi
/usr/lib/wine/wineserver -p
"$wine_run" cmd /c exit >/dev/null 2>&1

mkdir -p "$work/www" "$work/nginx" "$work/proxy" "$work/script"
name="sample.bin"
head -c 300000 /dev/urandom >"$work/www/$name"
{ read -r nginx_port; read -r resolver_port; read -r proxy_port; read -r script_port
  read -r dead_port; } < <(free_ports 5)
pids+=("$("$support/start-nginx" "$work/www" "$nginx_port" "$work/nginx")")

# Wine's WinHTTP asks a proxy on the origin's own host name in origin form, so the origins are
# "localhost" and the proxy 127.0.0.1.
python3 "$support/stand_in_resolver.py" --port "$resolver_port" \
  --download-base "http://localhost:$nginx_port/" --sample-file "$work/www/$name" \
  --lifetime 600 >"$work/resolver.log" 2>&1 &
pids+=("$!")

echo '{"replies": []}' >"$work/proxy.json"
python3 "$support/http_test_server.py" --port "$proxy_port" --script "$work/proxy.json" \
  --record-dir "$work/proxy" --proxy --time-limit 600 &
pids+=("$!")

printf 'function FindProxyForURL(url, host) { return "PROXY 127.0.0.1:%s"; }\n' "$proxy_port" \
  >"$work/script/proxy.pac"
python3 -m http.server "$script_port" --bind 127.0.0.1 --directory "$work/script" \
  >/dev/null 2>&1 &
pids+=("$!")
wait_for_port "$resolver_port"
wait_for_port "$proxy_port"
wait_for_port "$script_port"

base="http://localhost:$resolver_port/baidu/?url="
link="https://pan.baidu.com/s/1qYsAmpL"
dead="http://127.0.0.1:$dead_port"

proxied() { find "$work/proxy" -name 'request-*' | wc -l; }

# `get` with the given options; `expect` is whether the proxy carried its requests.
check_get() { # WHAT EXPECT [OPTION...]
  local what=$1 expect=$2
  shift 2
  rm -rf "$work/down"
  local before
  before=$(proxied)
  err=$(run_cli "$@" get --resolver "$base" --dir "$work/down" "$link" 2>&1 >/dev/null) ||
    fail "$what: get exited $?: $err"
  cmp "$work/www/$name" "$work/down/$name" || fail "$what: the downloaded file differs"
  local carried=$(($(proxied) - before))
  if [ "$expect" = yes ]; then
    # The resolve and every range of the download, each asked in absolute form.
    [ "$carried" -ge 2 ] || fail "$what: the proxy carried $carried requests"
    grep -lq "^GET http://localhost:$resolver_port/baidu/" "$work"/proxy/request-* ||
      fail "$what: the resolve did not go through the proxy"
    grep -lq "^GET http://localhost:$nginx_port/$name" "$work"/proxy/request-* ||
      fail "$what: the download did not go through the proxy"
  else
    [ "$carried" -eq 0 ] || fail "$what: the proxy carried $carried requests"
  fi
  rm -f "$work"/proxy/request-*
}

echo "no setting: direct"
check_get "no setting" no

echo "a proxy the user named (loopback included on request)"
set_internet_settings 3 "127.0.0.1:$proxy_port" "<-loopback>" ""
check_get "named proxy" yes

echo "the exceptions of the user's setting: loopback by default, and the names listed"
set_internet_settings 3 "127.0.0.1:$proxy_port" "" ""
check_get "loopback exception" no
set_internet_settings 3 "http=127.0.0.1:$proxy_port" "<-loopback>;local*" ""
check_get "listed exception" no

echo "an automatic configuration script"
set_internet_settings 5 "" "" "http://127.0.0.1:$script_port/proxy.pac"
check_get "configuration script" yes

echo "the command line overrides the system's proxy"
set_internet_settings 3 "127.0.0.1:$proxy_port" "<-loopback>" ""
check_get "--noproxy" no --noproxy '*'
check_get "-x ''" no -x ''
# A proxy named on the command line or in the environment is taken instead: nothing listens
# there, so nothing can be fetched, and the system's proxy sees nothing.
before=$(proxied)
err=$(run_cli -x "$dead" resolve --resolver "$base" "$link" 2>&1) && fail "-x: resolve worked: $err"
err=$(http_proxy="$dead" run_cli resolve --resolver "$base" "$link" 2>&1) &&
  fail "http_proxy: resolve worked: $err"
[ "$(proxied)" -eq "$before" ] || fail "the system's proxy was used despite -x or http_proxy"

echo "all passed"
