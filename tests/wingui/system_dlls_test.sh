#!/usr/bin/env bash
# The program needs no DLL beyond those Windows ships: its runtime is linked in statically.
#   system_dlls_test.sh PROGRAM.exe
set -euo pipefail
shipped="advapi32 bcrypt comctl32 comdlg32 crypt32 gdi32 kernel32 msvcrt ole32 oleaut32 shell32
shlwapi user32 uxtheme winhttp ws2_32"
status=0
while read -r dll; do
  if ! grep -qw "$dll" <<<"$shipped"; then
    echo "$1 needs $dll.dll, which Windows does not ship" >&2
    status=1
  fi
done < <(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: \(.*\)\.dll$/\1/Ip' |
  tr '[:upper:]' '[:lower:]')
exit "$status"
