#!/usr/bin/env bash
# Formats every tracked C++ file with the project's .clang-format.
#
#   format.sh            reformats them in place
#   format.sh --check    changes nothing; fails, naming each file and line, if any would change
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ "${#files[@]}" -gt 0 ] || exit 0
case "${1:-}" in
  --check) clang-format --dry-run --Werror "${files[@]}" ;;
  "") clang-format -i "${files[@]}" ;;
  *) echo "usage: format.sh [--check]" >&2; exit 2 ;;
esac
