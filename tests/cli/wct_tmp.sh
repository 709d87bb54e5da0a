#!/usr/bin/env bash
# quorvane-cli.exe under wine64, end to end: resolve against the stand-in, a download from nginx
# compared byte for byte under a Chinese file name, a resume, a local file that cannot be
# made, names and folders in any characters, four connections, Ctrl-C
# part-way, Chinese text and the progress line on a console, and the messages in Chinese under
# a Chinese locale or display language, in a pipe and on a console.
#
#   windows_cli_test.sh QUORVANE_CLI_EXE WINE_RUN SUPPORT_DIR CONSOLE_READBACK_EXE
#
# The servers are Linux processes started here and stopped by their ids.
set -euo pipefail
cli=$1
wine_run=$2
support=$3
readback=$4

work=$(mktemp -d /tmp/quorvane-windows-cli-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The messages in English, whatever this machine's locale: the language section chooses its own.
export LC_ALL=C.UTF-8
unset LANGUAGE LC_MESSAGES LANG

# shellcheck source=tests/cli/windows_test_routines.sh
source "$(dirname "$0")/windows_test_routines.sh"

# A Linux path as Windows programs name it: drive Z: is the root.
windows_path() {
  echo "Z:${1//\//\\}"
}

mkdir -p "$work/www" "$work/nginx"
name="样例文件.bin"
head -c 3000000 /dev/urandom >"$work/www/$name"

nginx_port=$(free_port)
pids+=("$("$support/start-nginx" "$work/www" "$nginx_port" "$work/nginx" \
  "location /slow/ { alias $work/www/; limit_rate 4k; }")")

resolver_port=$(free_port)
python3 "$support/stand_in_resolver.py" --port "$resolver_port" \
  --download-base "http://127.0.0.1:$nginx_port/" --sample-file "$work/www/$name" \
  --lifetime 600 >"$work/resolver.log" 2>&1 &
pids+=("$!")
wait_for_port "$resolver_port"
base="http://127.0.0.1:$resolver_port/baidu/?url="
link="https://pan.baidu.com/s/1qYsAmpL"

echo "resolve"
out=$(run_cli resolve --resolver "$base" "$link") || fail "resolve exited $?"
grep -qx "Name: $name" <<<"$out" || fail "resolve printed: $out"
grep -qx "Size: 3000000" <<<"$out" || fail "resolve printed: $out"
address=$(sed -n 's/^Address: //p' <<<"$out")

echo "get: a new file under its Chinese name, checked against its MD5"
err=$(run_cli get --resolver "$base" --dir "$work/下载" "$link" 2>&1 >/dev/null) ||
  fail "get exited $?: $err"
cmp "$work/www/$name" "$work/下载/$name" || fail "the downloaded file differs"
grep -q "Download complete" <<<"$err" || fail "get said: $err"
grep -q "MD5 check passed" <<<"$err" || fail "get said: $err"
[[ $err != *"KB/s"* ]] || fail "get drew its progress line into a pipe: $err"
# One kept-alive connection for every range.
connections=$(cut -d' ' -f1 "$work/nginx/access.log" | sort -u | wc -l)
[ "$connections" -eq 1 ] || fail "the ranges took $connections connections"

echo "download: a resume from an odd length"
head -c 1234567 "$work/www/$name" >"$work/resumed.bin"
run_cli -q download "$address" "$work/resumed.bin" ||
  fail "the resume exited $?"
cmp "$work/www/$name" "$work/resumed.bin" || fail "the resumed file differs"
grep -q '"bytes=1234567-' "$work/nginx/access.log" || fail "the resume did not start at its length"

echo "download: a file that cannot be made names itself and why"
: >"$work/plain"
status=0
err=$(run_cli download "$address" "$work/www" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 3 ] || fail "a download into a folder exited $status: $err"
[ "$(sed -n 1p <<<"$err")" = "Cannot open the local file" ] || fail "it said: $err"
[[ "$(sed -n 2p <<<"$err")" == "$work/www: "?* ]] || fail "it said: $err"
status=0
err=$(run_cli download "$address" "$work/plain/x.bin" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 3 ] || fail "a download under a file exited $status: $err"
[ "$err" = "$work/plain/x.bin: its folder cannot be made, a file of that name is in the way" ] ||
  fail "it said: $err"

echo "get and download: names and folders in any characters, and nothing lands elsewhere"
any="$work/any"
mkdir -p "$any"
printf 'not a folder' >"$any/blocker"
# A resolved name that code page 936 cannot hold, into a folder typed without its separator.
err=$(run_cli get --resolver "$base" --dir "$any/Łukasz Ørsted" \
  "https://pan.baidu.com/s/test-name-hangul" 2>&1 >/dev/null) || fail "get exited $?: $err"
grep -q "MD5 check passed" <<<"$err" || fail "get said: $err"
cmp "$work/www/$name" "$any/Łukasz Ørsted/한국어.mp4" || fail "the Hangul name's file differs"
for file in "Łukasz Ørsted/naïve 😀.bin" "한국어.bin"; do
  run_cli -q download "$address" "$any/$file" || fail "a download into $file exited $?"
  cmp "$work/www/$name" "$any/$file" || fail "$file differs"
done
status=0
err=$(run_cli download "$address" "$any/blocker/a.bin" 2>&1 >/dev/null) || status=$?
[ "$status" -eq 3 ] || fail "a download under a file exited $status: $err"
found=$(cd "$any" && find . -type f | LC_ALL=C sort)
expected=$(printf '%s\n' ./blocker "./Łukasz Ørsted/naïve 😀.bin" "./Łukasz Ørsted/한국어.mp4" \
  ./한국어.bin | LC_ALL=C sort)
[ "$found" = "$expected" ] || fail "the folder holds: $found"
[ "$(cat "$any/blocker")" = "not a folder" ] || fail "the file under the folder's name changed"

echo "get: names Windows takes only changed, saved under the changed name it reports"
# The member $1 of the JSON object on standard input.
json_member() {
  python3 -c 'import json, sys; print(json.loads(sys.stdin.read())[sys.argv[1]])' "$1"
}
named="$work/named"
long_name="$(printf '测%.0s' $(seq 251)).mp4"
while IFS=$'\t' read -r link_name saved; do
  rm -rf "$named"
  out=$(run_cli get --json --resolver "$base" --dir "$named" \
    "https://pan.baidu.com/s/test-sample-named/$link_name" 2>"$work/named.err") ||
    fail "get of $link_name exited $?: $(cat "$work/named.err")"
  [ "$(json_member md5_verdict <<<"$out")" = match ] || fail "get of $link_name: $out"
  [ "$(json_member file <<<"$out")" = "$named\\$saved" ] ||
    fail "get of $link_name saved as $(json_member file <<<"$out")"
  files=("$named"/*)
  [ "${#files[@]}" -eq 1 ] || fail "get of $link_name left ${files[*]}"
  cmp "$work/www/$name" "${files[0]}" || fail "the file of $link_name differs"
  # Wine keeps a name on a Linux file system, which takes 255 bytes: there the long one is
  # shortened once more, by Wine.
  if [ "$saved" != "$long_name" ]; then
    [ "${files[0]}" = "$named/$saved" ] || fail "get of $link_name saved ${files[0]}"
  fi
done <<NAMES
Mission%3A%20Impossible.mkv	Mission： Impossible.mkv
What%3F.mp4	What？.mp4
CON.mp4	CON_.mp4
$(printf '%%E6%%B5%%8B%.0s' $(seq 300)).mp4	$long_name
NAMES
# Where the name changed, the report names the file.
rm -rf "$named"
err=$(run_cli get --resolver "$base" --dir "$named" \
  "https://pan.baidu.com/s/test-sample-named/nul" 2>&1 >/dev/null) ||
  fail "get of nul exited $?: $err"
grep -qxF "File: $named\\nul_" <<<"$err" || fail "get of nul said: $err"
cmp "$work/www/$name" "$named/nul_" || fail "the file saved as nul_ differs"

echo "get: into a folder deeper than 260 characters, over one connection and four"
deep_top="$work/$(printf 'd%.0s' $(seq 100))"
deep="$deep_top/$(printf 'e%.0s' $(seq 100))/$(printf 'f%.0s' $(seq 100))"
for connections in 1 4; do
  rm -rf "$deep_top"
  err=$(run_cli get --connections "$connections" --resolver "$base" --dir "$(windows_path "$deep")" \
    "$link" 2>&1 >/dev/null) || fail "get into the deep folder over $connections exited $?: $err"
  cmp "$work/www/$name" "$deep/$name" || fail "the file in the deep folder differs"
done

echo "download: ten in a row, each on time"
# Each is 147 requests. A worker thread that never ran once left about one download in eight
# waiting for good.
for round in $(seq 30); do
  rm -f "$work/again.bin"
  run_cli download "$address" "$work/again.bin" 2>"$work/again.err" || { cat "$work/again.err"; ls -la "$work"; } ||
    fail "download $round of ten exited $?"
  cmp "$work/www/$name" "$work/again.bin" || fail "download $round of ten differs"
done

echo "download: four connections, appended in order"
run_cli -q download --connections 4 --chunk-kb 64 "$address" "$work/parallel.bin" ||
  fail "the download over four connections exited $?"
cmp "$work/www/$name" "$work/parallel.bin" || fail "the file fetched over four connections differs"

echo "download: Ctrl-C part-way keeps what arrived and exits 130"
"$wine_run" "$cli" download --chunk-kb 8 "${address/$nginx_port\//$nginx_port/slow/}" \
  "$work/stopped.bin" 2>"$work/stopped.err" &
cli_pid=$!
for _ in $(seq 300); do
  [ "$(stat -c %s "$work/stopped.bin" 2>/dev/null || echo 0)" -ge 8192 ] && break
  sleep 0.1
done
# Wine hands SIGINT to the console program as Ctrl-C.
kill -INT "$cli_pid"
status=0
wait "$cli_pid" || status=$?
[ "$status" -eq 130 ] || fail "Ctrl-C ended the download with $status: $(cat "$work/stopped.err")"
kept=$(stat -c %s "$work/stopped.bin")
if [ "$kept" -eq 0 ] || [ $((kept % 8192)) -ne 0 ]; then fail "Ctrl-C kept $kept bytes"; fi
cmp -n "$kept" "$work/www/$name" "$work/stopped.bin" || fail "the kept bytes differ"

echo "console: Chinese text and the progress line, as the console shows them"
# Text to a pipe stays UTF-8.
err=$(run_cli fetch "http://127.0.0.1:1/下载完毕" 2>&1 >/dev/null) && fail "fetch from port 1 worked"
grep -q "^quorvane-cli: cannot fetch http://127.0.0.1:1/下载完毕: " <<<"$err" ||
  fail "fetch said into a pipe: $err"
# Given a terminal of its own (script), Wine gives the programs a console; the readback reads
# what that console shows, with an output code page that holds no Chinese.
report="$work/console.txt"
wcli=$(windows_path "$cli")
command=$(printf '%q ' "$wine_run" "$readback" "$(windows_path "$report")" \
  "$wcli resolve --resolver $base $link" \
  "$wcli download $address $(windows_path "$work/控制台.bin")" \
  "$wcli fetch http://127.0.0.1:1/下载完毕")
SHELL=/bin/bash timeout 180 script -qec "$command" /dev/null </dev/null >/dev/null || true
[ -f "$report" ] || fail "the console was not read back"
cmp "$work/www/$name" "$work/控制台.bin" || fail "the file downloaded on the console differs"
grep -qx "Name: $name" "$report" || fail "the console shows: $(cat "$report")"
# The last progress line stays in place, nothing after it, and the outcome follows it.
grep -A1 -E "^2\.9 MiB / 2\.9 MiB  100%  [0-9]+ KB/s  0:00 left$" "$report" |
  grep -qx "Download complete" || fail "the console shows: $(cat "$report")"
grep -q "^quorvane-cli: cannot fetch http://127.0.0.1:1/下载完毕: " "$report" ||
  fail "the console shows: $(cat "$report")"

echo "language: Chinese from the catalogue the program carries, English under C"
# Wine takes its own language (the display language) from the locale; a Chinese one is made.
mkdir -p "$work/locales"
localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" ||
  fail "localedef could not make zh_CN.UTF-8"
refused="http://127.0.0.1:$(free_port)/data.bin"
# Runs the CLI with the variables given before its arguments (LC_ALL=zh_CN.UTF-8...), which set
# Wine's own locale too. Through env: a function's variables would change this shell's locale.
cli_with() {
  local variables=()
  while [[ $1 == *=* ]]; do
    variables+=("$1")
    shift
  done
  env LOCPATH="$work/locales" "${variables[@]}" timeout 60 "$wine_run" "$cli" "$@"
}
# What `download` of the refused address says on stderr, and its exit code 4.
refused_says() {
  local status=0 err
  err=$("$@" 2>&1 >/dev/null) || status=$?
  [ "$status" -eq 4 ] || fail "a refused download exited $status: $err"
  printf '%s' "$err"
}
said=$(refused_says cli_with LC_ALL=zh_CN.UTF-8 download "$refused" "$work/refused.bin")
[ "$said" = "无法连接服务器！" ] || fail "under zh_CN.UTF-8 it said: $said"
said=$(refused_says cli_with LC_ALL=zh_CN.UTF-8 LANGUAGE=en download "$refused" "$work/refused.bin")
[ "$said" = "Cannot connect to the server" ] || fail "under LANGUAGE=en it said: $said"
said=$(refused_says cli_with LC_ALL= LANG=zh_TW.UTF-8 download "$refused" "$work/refused.bin")
[ "$said" = "无法连接服务器！" ] || fail "under LANG=zh_TW.UTF-8 it said: $said"
help=$(cli_with LC_ALL=zh_CN.UTF-8 --help) || fail "--help exited $?"
grep -q "显示本帮助并退出" <<<"$help" || fail "the help under zh_CN.UTF-8: $help"
grep -q "^  2    用法错误" <<<"$help" || fail "the help under zh_CN.UTF-8: $help"
# Without any of gettext's variables the program takes Windows' display language, which Wine
# takes from its locale: cmd unsets them for the program it starts.
for locale in zh_CN.UTF-8 C.UTF-8; do
  said=$(refused_says env LOCPATH="$work/locales" LC_ALL=$locale timeout 60 "$wine_run" cmd /c \
    "set LC_ALL=&set LANG=&set LC_MESSAGES=&set LANGUAGE=&$(windows_path "$cli") download $refused $(windows_path "$work/refused.bin")")
  expected="Cannot connect to the server"
  [ "$locale" = C.UTF-8 ] || expected="无法连接服务器！"
  [ "$said" = "$expected" ] || fail "with a display language from $locale it said: $said"
done
# On a console, through its code page that holds no Chinese, as above.
report="$work/console-zh.txt"
command=$(printf '%q ' "$wine_run" "$readback" "$(windows_path "$report")" \
  "$wcli resolve --resolver $base $link" \
  "$wcli download $refused $(windows_path "$work/refused.bin")" "$wcli --help")
LOCPATH="$work/locales" LC_ALL=zh_CN.UTF-8 SHELL=/bin/bash timeout 180 \
  script -qec "$command" /dev/null </dev/null >/dev/null || true
[ -f "$report" ] || fail "the Chinese console was not read back"
grep -qx "文件名称：$name" "$report" || fail "the Chinese console shows: $(cat "$report")"
grep -qx "无法连接服务器！" "$report" || fail "the Chinese console shows: $(cat "$report")"
grep -q "显示本帮助并退出$" "$report" || fail "the Chinese console shows: $(cat "$report")"

echo "all passed"
