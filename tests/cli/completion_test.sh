#!/usr/bin/env bash
# Completes command lines with the completion script, as bash-completion would when Tab is
# pressed at the line's end, and compares the suggestions.
# Usage: completion_test.sh COMPLETION_SCRIPT QUORVANE_CLI
set -uo pipefail
# The suggestions are sorted byte by byte, whatever the user's locale.
export LC_ALL=C

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || exit 1
# shellcheck source=/dev/null
source "$1" || exit 1
cli=$(realpath "$2")

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/alpha" "$folder/beta"
touch "$folder/also.txt"
cd "$folder" || exit 1

# The suggestions for LINE, sorted, on one line.
suggestions() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -ra COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quorvane_cli quorvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' '
}

# line | suggestions
cases=(
  "quorvane-cli |--help --version -h download fetch get resolve"
  "quorvane-cli g|get"
  "quorvane-cli download --|--chunk-kb --connections --help --limit-rate --noproxy --output --proxy --quiet --referrer --retries --stall-timeout"
  "quorvane-cli get --|--connections --dir --help --input-file --jobs --json --limit-rate --no-refresh --no-verify --noproxy --proxy --quiet --resolver --retries --stall-timeout"
  "quorvane-cli get -i al|alpha also.txt"
  "quorvane-cli get --limit-rate |1.5m 100k 10m 1m 500k"
  "quorvane-cli download --limit-rate 1|1.5m 100k 10m 1m"
  "quorvane-cli fetch --no|--no-redirect --noproxy"
  "quorvane-cli get --dir |alpha beta"
  "quorvane-cli get --dir al|alpha"
  "quorvane-cli download -o al|alpha also.txt"
  "quorvane-cli download http://h/a al|alpha also.txt"
  "quorvane-cli resolve --resolver |"
)

failed=0
for case in "${cases[@]}"; do
  line=${case%%|*}
  expected=${case#*|}
  actual=$(suggestions "$line")
  if [[ $actual != "$expected" ]]; then
    echo "'$line': expected '$expected', got '$actual'"
    failed=1
  fi
done
# Every option a command's --help lists is offered after a "-".
for command in resolve download get fetch; do
  offered=" $(suggestions "quorvane-cli $command -") "
  while read -r option; do
    if [[ $offered != *" $option "* ]]; then
      echo "$command's option $option is not offered"
      failed=1
    fi
  done < <("$cli" "$command" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
done
exit "$failed"
