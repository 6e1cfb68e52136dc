#!/usr/bin/env bash
# Sanitizer build and run, the picture fuzzer, the soak.
set -euo pipefail
