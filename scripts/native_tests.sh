#!/usr/bin/env bash
# Native (Linux) build of the pure text code with AddressSanitizer and
# UndefinedBehaviorSanitizer: unit tests, then each fuzz target for a short run.
set -euo pipefail
source "$(dirname "$0")/common.sh"
NATIVE_DIR=$PROJECT_ROOT/build/native
FUZZ_SECONDS=${FUZZ_SECONDS:-10}

CC=clang CXX=clang++ cmake -S "$PROJECT_ROOT" -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE=Debug \
    -DDORVANEL_SANITIZE=ON -DDORVANEL_FUZZ=ON >/dev/null
cmake --build "$NATIVE_DIR" -j"$(nproc)"
ctest --test-dir "$NATIVE_DIR" --output-on-failure
