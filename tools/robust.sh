#!/usr/bin/env bash
# Sanitizer build and run, the picture and demo fuzzers.
#
#   robust.sh [build|run]    (both when not told)
#
# build: the unit tests built with AddressSanitizer and UBSan (build-asan), and the picture
#        decoder and the demo reader under libFuzzer (clang, build-fuzz), side by side.
# run:   the unit tests and a short soak under the sanitizers, halting on the first report, beside
#        the fuzzers, one after the other, each run in fork mode on several processes from its
#        seeds (and the shipped pictures), until it has executed KIUVOLA_FUZZ_INPUTS (1,000,000)
#        inputs. Their last lines are "fuzz: N inputs" (the pictures) and "demo fuzz: N inputs";
#        tools/test.sh reads them.
#
# KIUVOLA_ASAN_BUILD and KIUVOLA_FUZZ_BUILD move the build folders; KIUVOLA_FUZZ_JOBS (half the
# processors, 2 to 8: the two fuzzers run side by side, and an input's timeout is wall-clock time,
# so more processes than processors only make each input slower) and KIUVOLA_FUZZ_SECONDS (30: the
# most one round may take) size the fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib.sh
root=$PWD
jobs=${KIUVOLA_JOBS:-$(nproc)}
asan=${KIUVOLA_ASAN_BUILD:-build-asan}
fuzz=${KIUVOLA_FUZZ_BUILD:-build-fuzz}
half=$((jobs / 2))
fuzz_jobs=${KIUVOLA_FUZZ_JOBS:-$((half < 2 ? 2 : half > 8 ? 8 : half))}
fuzz_seconds=${KIUVOLA_FUZZ_SECONDS:-30}
fuzz_inputs=${KIUVOLA_FUZZ_INPUTS:-1000000}
what=${1:-all}
started=$SECONDS

stage() { printf '\n== robust: %s (at %d s)\n' "$1" $((SECONDS - started)); }

build() {
  stage "AddressSanitizer + UBSan build in $asan, fuzzer build in $fuzz (clang), side by side"
  # -O1 with line tables only: about half the compile time of the default optimised build with
  # full debug information, and every report still names file and line.
  mkdir -p "$asan" "$fuzz"
  logged "$asan/build.log" bash -c "cmake -S . -B '$asan' -DKIUVOLA_TESTS=ON -DKIUVOLA_SANITIZE=ON \
      -DCMAKE_BUILD_TYPE=None '-DCMAKE_CXX_FLAGS=-O1 -g1' && cmake --build '$asan' -j $jobs" &
  local asan_pid=$!
  logged "$fuzz/build.log" bash -c "CC=clang CXX=clang++ cmake -S . -B '$fuzz' -DKIUVOLA_TESTS=ON \
      -DKIUVOLA_FUZZ=ON && cmake --build '$fuzz' -j $jobs --target picture_fuzz demo_fuzz" &
  local fuzz_pid=$!
  local status=0
  wait "$asan_pid" || { echo "robust: the sanitizer build failed"; status=1; }
  wait "$fuzz_pid" || { echo "robust: the fuzzer build failed"; status=1; }
  return "$status"
}

# A fuzzer in rounds of at most fuzz_seconds each, from the corpus the last round left, until
# fuzz_inputs have been executed (four rounds at most). Fork mode counts timeouts, running out of
# memory and crashes as failures only when told to.
#   run_fuzzer NAME LABEL DICT REGRESSIONS SEEDS...
# LABEL begins the count's last line ("LABEL: N inputs").
run_fuzzer() {
  local name=$1 label=$2 dict=$3 regressions=$4
  shift 4
  local seeds=("$@")
  local fuzzer=$fuzz/tests/robust/$name corpus=$fuzz/corpus-$name log=$fuzz/$name.log
  local limits=(-timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=512)
  mkdir -p "$regressions" "$corpus"
  shopt -s nullglob
  local saved=("$regressions"/*)
  if [ "${#saved[@]}" -gt 0 ]; then
    stage "$name: ${#saved[@]} saved regression inputs"
    "$fuzzer" "${limits[@]}" "${saved[@]}" > "$fuzz/$name-regressions.log" 2>&1 || {
      echo "robust: a saved regression input fails again:"; tail -n 40 "$fuzz/$name-regressions.log"
      return 1; }
  fi
  local executed=0 round status count
  for round in 1 2 3 4; do
    stage "$name round $round: $fuzz_jobs processes, at most $fuzz_seconds s, from ${seeds[*]}"
    status=0
    # A new input is kept in the scratch corpus (the first folder); a crasher lands in the
    # regressions.
    "$fuzzer" -fork="$fuzz_jobs" -ignore_timeouts=0 -ignore_ooms=0 -ignore_crashes=0 \
      -max_total_time="$fuzz_seconds" "${limits[@]}" -dict="$dict" \
      -artifact_prefix="$regressions/" "$corpus" "${seeds[@]}" > "$log" 2>&1 ||
      status=$?
    # Fork mode prints no final count: the last status line "#N: cov: ..." has it.
    count=$(sed -n 's/^#\([0-9][0-9]*\):.*/\1/p' "$log" | tail -n 1)
    executed=$((executed + ${count:-0}))
    grep -E '^#[0-9]+:' "$log" | tail -n 1 || true
    local found=("$regressions"/*)
    if [ "$status" -ne 0 ] || [ "${#found[@]}" -ne "${#saved[@]}" ]; then
      echo "robust: the fuzzer failed (status $status); new inputs in $regressions/:"
      comm -13 <(printf '%s\n' "${saved[@]}" | sort) <(printf '%s\n' "${found[@]}" | sort)
      grep -A 30 -m 1 -E '^==[0-9]+==|runtime error|DecodePicture reported|demo reader:|deadly signal|timeout|out-of-memory' \
        "$log" || tail -n 40 "$log"
      echo "$label: $executed inputs"
      return 1
    fi
    [ "$executed" -ge "$fuzz_inputs" ] && break
  done
  echo "$label: $executed inputs"
  [ "$executed" -ge "$fuzz_inputs" ] || { echo "robust: fewer than $fuzz_inputs inputs in four rounds"; return 1; }
}

run() {
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$root/tests/robust/lsan.supp:print_suppressions=0
  stage "unit tests and a short soak under the sanitizers, beside the fuzzer"
  # The end-to-end and hostile tests belong to the plain build.
  logged "$root/$asan/ctest.log" ctest --test-dir "$asan" -LE 'e2e|hostile' --output-on-failure \
    -j "$((jobs / 2))" &
  local tests_pid=$!
  local status=0
  # The crafted seeds are committed; the shipped pictures join them where they exist.
  local seeds=(tests/robust/seeds)
  shopt -s nullglob
  local shipped=(assets/pics/*)
  [ "${#shipped[@]}" -gt 0 ] && seeds+=(assets/pics)
  # The two fuzzers side by side, each telling its own story once done.
  run_fuzzer demo_fuzz "demo fuzz" tests/robust/demo.dict tests/robust/demo_regressions \
    tests/robust/demo_seeds > "$fuzz/demo_fuzz.out" 2>&1 &
  local demo_pid=$!
  run_fuzzer picture_fuzz fuzz tests/robust/picture.dict tests/robust/regressions "${seeds[@]}" \
    > "$fuzz/picture_fuzz.out" 2>&1 &
  local picture_pid=$!
  wait "$demo_pid" || status=1
  cat "$fuzz/demo_fuzz.out"
  wait "$picture_pid" || status=1
  cat "$fuzz/picture_fuzz.out"
  wait "$tests_pid" || { echo "robust: the unit tests failed under the sanitizers"; status=1; }
  grep -E 'tests passed|^soak: [0-9]+ ticks' "$asan/ctest.log" "$asan/Testing/Temporary/LastTest.log" 2>/dev/null || true
  return "$status"
}

status=0
case "$what" in
  build) build || status=1 ;;
  run) run || status=1 ;;
  all) { build && run; } || status=1 ;;
  *) echo "usage: robust.sh [build|run]" >&2; exit 2 ;;
esac
stage "done"
exit "$status"
