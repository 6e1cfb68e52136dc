#!/usr/bin/env bash
# Installs what the tests need, checks the formatting, builds the game three ways and runs every
# test:
#
# 1. the set-up, the format check and the check that only the platform includes SDL;
# 2. the plain build (warnings are errors), the sanitizer build and the fuzzer build, side by side;
# 3. what only needs processors, side by side: the plain build's unit tests and the soak's
#    shards, the unit tests under the sanitizers and the fuzzer;
# 4. what runs against the clock, with the machine to itself: the end-to-end and hostile tests,
#    then the tick-rate ones, side by side as processors allow, with nothing else running.
#
# The last line adds up the soak's ticks and the two fuzzers' inputs.
set -uo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
jobs=${KIUVOLA_JOBS:-$(nproc)}
started=$SECONDS
failed=()

stage() { printf '\n== test: %s (at %d s)\n' "$1" $((SECONDS - started)); }
# Runs a step; a failed one is named at the end, and the others still run.
step() {
  local name=$1; shift
  "$@" || failed+=("$name")
}
# Shows a command's output and keeps it in a log.
logged_too() {
  local log=$1; shift
  "$@" 2>&1 | tee "$log"
}

stage "set-up"
bash tools/setup.sh --tests || { echo "test: the set-up failed"; exit 1; }

stage "format"
mkdir -p build
if ! bash tools/format.sh --check > build/format.log 2>&1; then
  echo "test: not formatted (tools/format.sh formats them; build/format.log has the lines):"
  grep -o '^[^ :]*\.\(cpp\|h\):' build/format.log | sort -u | tr -d : | sed 's/^/  /'
  failed+=(format)
fi
# SDL stays inside the platform.
step "SDL outside the platform" bash tools/sdl_includes.sh

stage "builds"
# Release, as the game is installed: at -O3 the soak's million ticks of drawing take less than
# half the time they take at -O2 (the frame clear is vectorised).
plain_build() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKIUVOLA_TESTS=ON -DKIUVOLA_BENCHMARKS=ON \
    -DKIUVOLA_WERROR=ON &&
    cmake --build build -j "$jobs"
}
checks_failed=${#failed[@]}  # the checks above do not stop the run; a failed build does
logged build/build.log plain_build &
plain_pid=$!
bash tools/robust.sh build &
robust_pid=$!
step "plain build" wait "$plain_pid"
step "sanitizer and fuzzer builds" wait "$robust_pid"
if [ "${#failed[@]}" -gt "$checks_failed" ]; then
  echo "test: failed: ${failed[*]}"
  exit 1
fi

stage "unit tests and the soak, beside the sanitizers and the fuzzer"
bash tools/robust.sh run > build/robust.log 2>&1 &
robust_pid=$!
step "unit tests and soak" logged_too build/unit.log \
  ctest --test-dir build -LE 'e2e|hostile' --output-on-failure -j "$jobs"
soak_log=build/soak.log
cp build/Testing/Temporary/LastTest.log "$soak_log" 2>/dev/null || : > "$soak_log"
step "sanitizers and fuzzer" wait "$robust_pid"
cat build/robust.log

stage "end-to-end and hostile tests"
step "end-to-end and hostile tests" logged_too build/e2e.log \
  ctest --test-dir build -L 'e2e|hostile' -LE perf --output-on-failure -j "$jobs"

stage "the tick rate, with the machine to itself"
step "tick rate" logged_too build/ticks.log \
  ctest --test-dir build -L perf --output-on-failure -j "$jobs"

ticks=$(sed -n 's/^soak: \([0-9][0-9]*\) ticks.*/\1/p' "$soak_log" | awk '{ n += $1 } END { print n + 0 }')
inputs=$(sed -n 's/^fuzz: \([0-9][0-9]*\) inputs$/\1/p' build/robust.log | tail -n 1)
demo_inputs=$(sed -n 's/^demo fuzz: \([0-9][0-9]*\) inputs$/\1/p' build/robust.log | tail -n 1)
stage "done"
if [ "${#failed[@]}" -gt 0 ]; then
  echo "test: failed: ${failed[*]}"
fi
# ctest's "N% tests passed, F tests failed out of T" of the four runs, added up.
sed -n 's/.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' \
  build/unit.log build-asan/ctest.log build/e2e.log build/ticks.log 2>/dev/null |
  awk '{ f += $1; t += $2 } END { printf "%d passed, %d failed\n", t - f, f }'
echo "soak: ${ticks:-0} ticks; fuzz: ${inputs:-0} inputs; demo fuzz: ${demo_inputs:-0} inputs"
[ "${#failed[@]}" -eq 0 ]
