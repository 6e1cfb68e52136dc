#!/usr/bin/env bash
# Takes the README's screenshots from the built game under a private X server:
# a normal frame, a steamy frame and a swim frame, into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/kiuvola2004}
# The X server is the one the tests use too (tools/xvfb.py): this script runs again under it.
if [ -z "${KIUVOLA_SCREENSHOTS_X:-}" ]; then
  KIUVOLA_SCREENSHOTS_X=1 exec python3 tools/xvfb.py bash "$PWD/tools/screenshots.sh" "$game"
fi
out=docs
tmp=$(mktemp -d)
mkdir -p "$out"
export SDL_AUDIODRIVER=dummy
# The player's own settings, scores and demos are neither read nor touched.
export XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config
cleanup() { [ -z "${pid:-}" ] || kill "$pid" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

# The sauna cools fast, so grab frames with xwd, which is quick, and convert them afterwards.
# Starts the game and waits, at most window_seconds, for its window.
window_seconds=20
start() {
  "$game" & pid=$!
  win=""
  local deadline=$((SECONDS + window_seconds))
  until [ -n "$win" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "screenshots: $game ended before its window showed" >&2
      exit 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "screenshots: no window from $game within $window_seconds s" >&2
      exit 1
    fi
    win=$(xdotool search --onlyvisible --name '^Kiuvola 2004$' 2>/dev/null | head -n1 || true)
  done
}
grab() { xwd -silent -id "$win" > "$tmp/$1.xwd"; }

start
sleep 0.05
grab sauna
xdotool keydown space; sleep 0.03; grab steam; xdotool keyup space
kill "$pid"; wait "$pid" || true

start
xdotool keydown a keydown s; sleep 0.55; grab swim; xdotool keyup a keyup s
kill "$pid"; wait "$pid" || true

for shot in sauna steam swim; do convert "xwd:$tmp/$shot.xwd" "png:$out/$shot.png"; done
