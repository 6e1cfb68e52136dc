#!/usr/bin/env bash
# Checks that only the platform includes SDL: fails, naming each file, where C or C++ code outside
# platform/ includes an SDL header in any spelling (<SDL.h>, "SDL2/SDL.h", <SDL_ttf.h>,
# <SDL_syswm.h>, ...). The platform's own tests (tests/platform) may: they test it from inside.
set -uo pipefail
cd "$(dirname "$0")/.."
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][[:space:]]*([^>"]*/)?SDL[^/>"]*\.h[[:space:]]*[>"]'
mapfile -t found < <(git ls-files --cached --others --exclude-standard -- \
  '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' ':!platform/' ':!tests/platform/' |
  xargs -r grep -liE -- "$pattern")
[ "${#found[@]}" -eq 0 ] && exit 0
echo "SDL included outside platform/:"
printf '  %s\n' "${found[@]}"
exit 1
