#!/usr/bin/env bash
# Takes the README's screenshots from the built game under a private X server:
# a normal frame, a steamy frame and a swim frame, into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/kiuvola2004}
out=docs
tmp=$(mktemp -d)
mkdir -p "$out"

mkfifo "$tmp/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null & xvfb=$!
read -r display <"$tmp/display"
export DISPLAY=":$display" SDL_AUDIODRIVER=dummy
until xdpyinfo >/dev/null 2>&1; do sleep 0.05; done
cleanup() { kill "${pid:-}" "$xvfb" 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

# The sauna cools fast, so grab frames with xwd, which is quick, and convert them afterwards.
start() {
  "$game" & pid=$!
  win=""
  until [ -n "$win" ]; do win=$(xdotool search --onlyvisible --name '^Kiuvola 2004$' 2>/dev/null | head -n1 || true); done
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
