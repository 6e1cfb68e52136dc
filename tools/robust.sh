#!/usr/bin/env bash
# Sanitizer build and run, the picture fuzzer, the soak.
#
# 1. The unit tests again, built with AddressSanitizer and UBSan, halting on the first report.
# 2. The picture decoder under libFuzzer (clang), from the seeds and the shipped pictures.
# 3. The soak under LeakSanitizer, in the sanitizer build, alongside the fuzzer.
#
# Build folders: build-asan and build-fuzz (KIUVOLA_ASAN_BUILD, KIUVOLA_FUZZ_BUILD to move them).
# KIUVOLA_FUZZ_SECONDS (60) and KIUVOLA_ASAN_SOAK_TICKS (20000) size the two long runs; the
# million-tick soak is in the plain build's tests (label soak).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
asan=${KIUVOLA_ASAN_BUILD:-build-asan}
fuzz=${KIUVOLA_FUZZ_BUILD:-build-fuzz}
fuzz_seconds=${KIUVOLA_FUZZ_SECONDS:-60}
soak_ticks=${KIUVOLA_ASAN_SOAK_TICKS:-20000}
started=$SECONDS

stage() { printf '\n== robust: %s (at %d s)\n' "$1" $((SECONDS - started)); }

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/robust/lsan.supp:print_suppressions=0

# ---- 1. sanitizers ------------------------------------------------------------------------------
stage "AddressSanitizer + UBSan build in $asan"
# -O1 with line tables only: about half the compile time of the default optimised build with full
# debug information, and every report still names file and line.
cmake -S . -B "$asan" -DKIUVOLA_TESTS=ON -DKIUVOLA_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1"
cmake --build "$asan" -j "$jobs"

stage "unit tests under the sanitizers"
# The soak runs on its own below; the end-to-end tests belong to the plain build.
ctest --test-dir "$asan" -LE 'e2e|soak' --output-on-failure -j "$jobs"

# ---- 3. the soak, in the background while the fuzzer runs ---------------------------------------
stage "soak under LeakSanitizer: $soak_ticks ticks, in the background"
soak_log=$asan/soak.log
# A small quarantine: freed memory is still poisoned for a while, and the resident size settles
# within the warm-up instead of growing by the quarantine's 256 MB.
( cd "$asan/tests/robust" &&
  ASAN_OPTIONS=$ASAN_OPTIONS:quarantine_size_mb=32 KIUVOLA_SOAK_TICKS=$soak_ticks \
    KIUVOLA_SOAK_WARMUP=5000 exec ./soak_test ) > "$soak_log" 2>&1 &
soak_pid=$!
trap 'kill "$soak_pid" 2>/dev/null || true' EXIT

# ---- 2. the picture fuzzer ----------------------------------------------------------------------
stage "picture fuzzer build in $fuzz (clang)"
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -DKIUVOLA_TESTS=ON -DKIUVOLA_FUZZ=ON
cmake --build "$fuzz" -j "$jobs" --target picture_fuzz
fuzzer=$fuzz/tests/robust/picture_fuzz
regressions=tests/robust/regressions
mkdir -p "$regressions" "$fuzz/corpus"

failed=0
shopt -s nullglob
saved=("$regressions"/*)
if [ "${#saved[@]}" -gt 0 ]; then
  stage "fuzzer: ${#saved[@]} saved regression inputs"
  "$fuzzer" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=512 "${saved[@]}" > "$fuzz/regressions.log" 2>&1 || {
    echo "robust: a saved regression input fails again:"; tail -n 40 "$fuzz/regressions.log"; failed=1; }
fi

# The crafted seeds are committed; the shipped pictures join them where they exist.
seeds=(tests/robust/seeds)
shipped=(assets/pics/*)
[ "${#shipped[@]}" -gt 0 ] && seeds+=(assets/pics)
stage "fuzzer: ${fuzz_seconds} s from ${seeds[*]}"
before=("$regressions"/*)
fuzz_status=0
# A new input is kept in the scratch corpus (the first folder); a crasher lands in the regressions.
"$fuzzer" -max_total_time="$fuzz_seconds" -timeout=5 -rss_limit_mb=1024 -malloc_limit_mb=512 \
  -dict=tests/robust/picture.dict -artifact_prefix="$regressions/" -print_final_stats=1 \
  "$fuzz/corpus" "${seeds[@]}" > "$fuzz/fuzz.log" 2>&1 || fuzz_status=$?
executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$fuzz/fuzz.log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$fuzz/fuzz.log")
peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$fuzz/fuzz.log")
echo "fuzz: ${executed:-?} inputs executed (${rate:-?} a second), peak ${peak:-?} MB, corpus $(ls "$fuzz/corpus" | wc -l) files"
after=("$regressions"/*)
if [ "$fuzz_status" -ne 0 ] || [ "${#after[@]}" -ne "${#before[@]}" ]; then
  echo "robust: the fuzzer failed (status $fuzz_status); new inputs in $regressions/:"
  comm -13 <(printf '%s\n' "${before[@]}" | sort) <(printf '%s\n' "${after[@]}" | sort)
  grep -A 30 -m 1 -E '^==[0-9]+==|runtime error|DecodePicture reported|deadly signal|timeout|out-of-memory' "$fuzz/fuzz.log" || tail -n 40 "$fuzz/fuzz.log"
  failed=1
fi

# ---- the soak's outcome -------------------------------------------------------------------------
stage "waiting for the soak"
soak_status=0
wait "$soak_pid" || soak_status=$?
trap - EXIT
grep '^soak:' "$soak_log" || true
if [ "$soak_status" -ne 0 ]; then
  echo "robust: the soak failed (status $soak_status):"
  tail -n 60 "$soak_log"
  failed=1
fi

stage "done"
exit "$failed"
