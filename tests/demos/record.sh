#!/usr/bin/env bash
# How the recorded games here were made: the built game under a private X server, recording,
# with keys sent by xdotool. A new recording needs its checks written anew:
#   KIUVOLA_UPDATE_DEMO_CHECKS=1 build/tests/game_test --gtest_filter='Demos/*'
# and a look at each .checks' end line (the level, the water and the heat tell how it ended).
#
#   record.sh GAME OUT.kvdemo        GAME: level3, cold, empty-bucket or pad
#
# The pad game is played with a pad alone, on the test build's virtual pad (tests/e2e/pad_test.py
# drives it the same way), through the pipe named in KIUVOLA_TEST_PAD.
set -euo pipefail
game=${1:?which game}
out=${2:?which file}
if [ "$game" = pad ]; then
  exe=${KIUVOLA_GAME_VIRTUAL_PAD:-build/kiuvola2004_virtual_pad}
  pipe=$(mktemp -u)
  mkfifo "$pipe"
  export KIUVOLA_TEST_PAD=$pipe SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1
else
  exe=${KIUVOLA_GAME:-build/kiuvola2004}
fi
display=:$((RANDOM % 500 + 300))
Xvfb "$display" -screen 0 1024x768x24 > /dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2> /dev/null' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy XDG_DATA_HOME=$(mktemp -d)
"$exe" --record "$out" &
pid=$!
for _ in $(seq 50); do
  window=$(xdotool search --name '^Kiuvola 2004' 2> /dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
xdotool windowfocus --sync "$window"
sleep 0.3
case "$game" in
  # Whisk and score throughout: two swims, then let the third round cool.
  level3) xdotool keydown a keydown s sleep 3.2 keyup a keyup s sleep 3 ;;
  # Nothing at all: the sauna cools below 60.
  cold) sleep 3.5 ;;
  # A short throw every 0.42 s, no refill: the heat holds while the bucket runs dry.
  empty-bucket)
    keys=()
    for _ in $(seq 30); do keys+=(keydown space sleep 0.02 keyup space sleep 0.4); done
    xdotool "${keys[@]}"
    sleep 1 ;;
  # The pad alone: a throw on A; LB and RB, the whisk and the score, to the swim; in the next
  # level a refill on X with O on the d-pad's down, throws, and whisking with a throw; then the
  # cold, untended.
  pad)
    exec 3> "$pipe"
    pad() { printf '%s\n' "$@" >&3; }
    pad plug; sleep 0.2
    pad "down a"; sleep 0.03; pad "up a"; sleep 0.2
    pad "down leftshoulder" "down rightshoulder"; sleep 0.5; pad "up rightshoulder" "up leftshoulder"
    sleep 1
    for _ in 1 2 3; do pad "down a"; sleep 0.03; pad "up a"; sleep 0.3; done
    pad "down dpdown" "down x"; sleep 0.1; pad "up x" "up dpdown"; sleep 0.2
    pad "down leftshoulder" "down a"; sleep 0.03; pad "up a"; sleep 0.2; pad "up leftshoulder"
    sleep 3
    exec 3>&- ;;
  *) echo "record.sh: no game '$game'" >&2; exit 2 ;;
esac
kill -TERM "$pid"
wait "$pid"
[ -z "${pipe:-}" ] || rm -f "$pipe"
