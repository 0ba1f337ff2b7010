#!/usr/bin/env bash
# Builds and runs every test: the Windows build under Wine (real registry, real
# reg.exe, real windows on a virtual display) and the native sanitizer build of
# the pure text code with short fuzzing runs.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

if [ "${1:-}" != "--inside-display" ]; then
    ensure_packages "${WINDOWS_PACKAGES[@]}" "${RELEASE_PACKAGES[@]}" clang libclang-rt-14-dev
    build_windows --target all
    # Windows tests need a display of their own; one virtual display serves the run.
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside-display
fi

status=0
REPORTS=$BUILD_DIR/test-reports
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
# The native build, its tests and the fuzzing run meanwhile, at a lower
# priority: the Wine tests spend most of their time waiting for windows and
# timers. Their output is shown once the Wine tests are done.
NATIVE_LOG=$BUILD_DIR/native-tests.log
nice -n 10 "$PROJECT_ROOT/scripts/native_tests.sh" >"$NATIVE_LOG" 2>&1 &
native_tests=$!
start_wine "$BUILD_DIR/test-prefix"
trap stop_wine EXIT
# Each GoogleTest program also writes an XML report, for the closing count.
GTEST_OUTPUT="xml:test-reports/" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 || status=1
stop_wine
trap - EXIT

wait "$native_tests" || status=1
grep -v '^\[ *[0-9]*%\]' "$NATIVE_LOG" | tail -200

python3 "$PROJECT_ROOT/tools/count_test_results.py" "$REPORTS" || status=1
exit $status
