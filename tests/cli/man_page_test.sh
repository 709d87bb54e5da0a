#!/usr/bin/env bash
# The man page renders without a single warning and names every option each command's --help
# lists, so the two cannot drift apart unnoticed.
# Usage: man_page_test.sh MAN_PAGE QUORVANE_CLI
set -euo pipefail

page=$1
cli=$2
failed=0

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || {
  echo "man failed on $page"
  failed=1
}
if [ -n "$warnings" ]; then
  echo "man --warnings on $page:"
  echo "$warnings"
  failed=1
fi

for command in resolve download get fetch; do
  if ! grep -q "^\.B $command\$" "$page"; then
    echo "the command $command is not described"
    failed=1
  fi
  while read -r option; do
    # In roff every hyphen of an option is written \-.
    if ! grep -qF -- "${option//-/\\-}" "$page"; then
      echo "$command's option $option is missing from the man page"
      failed=1
    fi
  done < <("$cli" "$command" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
done

exit "$failed"
