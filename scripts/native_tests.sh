#!/usr/bin/env bash
# Native (Linux) build of the pure text code with AddressSanitizer and
# UndefinedBehaviorSanitizer: unit tests, then each fuzz target for a short,
# bounded run from the committed seed corpus (FUZZ_SECONDS each; 0 skips the
# fuzzing, since libFuzzer reads a total time of 0 as "no limit").
# With --build-only it configures and builds, and runs nothing.
set -euo pipefail
source "$(dirname "$0")/common.sh"
NATIVE_DIR=$PROJECT_ROOT/build/native
FUZZ_SECONDS=${FUZZ_SECONDS:-15}

CC=clang CXX=clang++ cmake -S "$PROJECT_ROOT" -B "$NATIVE_DIR" -DCMAKE_BUILD_TYPE=Debug \
    -DDORVANEL_SANITIZE=ON -DDORVANEL_FUZZ=ON >/dev/null
cmake --build "$NATIVE_DIR" -j"$(nproc)"
if [ "${1:-}" = "--build-only" ]; then
    exit 0
fi
ctest --test-dir "$NATIVE_DIR" --output-on-failure

if [ "$FUZZ_SECONDS" -le 0 ]; then
    echo "Fuzzing skipped (FUZZ_SECONDS=$FUZZ_SECONDS)"
    exit 0
fi

for target in fuzz_registry_path fuzz_dword_text fuzz_safe_filename fuzz_unicode_text fuzz_reg_text; do
    work=$NATIVE_DIR/fuzz-work/$target
    rm -rf "$work" && mkdir -p "$work"
    cp "$PROJECT_ROOT/tests/fuzz/corpus/$target/"* "$work/"
    echo "Fuzzing $target for ${FUZZ_SECONDS}s"
    "$NATIVE_DIR/tests/fuzz/$target" -max_total_time="$FUZZ_SECONDS" -max_len=512 \
        -print_final_stats=0 "$work" 2>"$work.log" || { tail -40 "$work.log"; exit 1; }
    grep -E "^Done|#[0-9]+ +DONE" "$work.log" | tail -1
done
