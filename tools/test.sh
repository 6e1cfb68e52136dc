#!/usr/bin/env bash
# Installs what the tests need, builds the game with its tests and runs every one of them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh --tests
jobs=$(nproc)

cmake -S . -B build -DKIUVOLA_TESTS=ON -DKIUVOLA_BENCHMARKS=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzer
# and the soak.
bash tools/robust.sh
