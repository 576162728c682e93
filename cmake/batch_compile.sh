#!/usr/bin/env bash
# The compiler launcher of the targets whose sources compile in batches
# (cmake/Morvane.cmake). Usage: batch_compile.sh [LAUNCHER...] COMPILER ARGS...
#
# A batch includes several source files in one translation unit. Files that
# compile on their own may still not compile together: two of them can give
# the same name to a helper of their own (a `Case` in an unnamed namespace,
# a constant). Such a batch is compiled again file by file, each file
# through the same launcher and flags, and the objects are joined into the
# batch's object, so a clash costs time but never fails a build; the note
# printed says which names clash, so they can be made distinct. Any other
# command, and an error that a file shows on its own too, goes through as is.
set -uo pipefail

source=
object=
depfile=
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    -c) source=${args[i + 1]:-} ;;
    -o) object=${args[i + 1]:-} ;;
    -MF) depfile=${args[i + 1]:-} ;;
  esac
done
if [[ ! $source =~ _batches/batch_[0-9]+\.cpp$ ]] || [ -z "$object" ]; then
  exec "$@"
fi

log=$(mktemp)
trap 'rm -f "$log" "$object".part*' EXIT
if "$@" >"$log" 2>&1; then
  cat "$log"
  exit 0
fi

# The batch's files, by the paths it includes them with (relative to it).
members=()
while IFS= read -r line; do
  if [[ $line =~ ^#include\ \"(.*)\"$ ]]; then
    members+=("$(dirname "$source")/${BASH_REMATCH[1]}")
  fi
done <"$source"

parts=()
for ((n = 0; n < ${#members[@]}; n++)); do
  part=("${args[@]}")
  for ((i = 0; i < ${#part[@]}; i++)); do
    case ${part[i]} in
      -c) part[i + 1]=${members[n]} ;;
      -o) part[i + 1]=$object.part$n.o ;;
      -MF) part[i + 1]=$object.part$n.d ;;
    esac
  done
  if ! "${part[@]}"; then
    exit 1
  fi
  parts+=("$object.part$n.o")
done
ld -r -o "$object" "${parts[@]}" || exit 1
if [ -n "$depfile" ]; then
  cat "$object".part*.d >"$depfile"
fi
echo "note: ${source} compiled file by file: its files do not compile together; the first clash:"
grep -m 3 -E 'error:' "$log"
exit 0
