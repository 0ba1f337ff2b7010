#!/usr/bin/env bash
# Builds and runs every test: the Windows build under Wine (real registry, real
# reg.exe, real windows on a virtual display) and the native sanitizer build of
# the pure text code with short fuzzing runs.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

if [ "${1:-}" != "--inside-display" ]; then
    ensure_packages "${WINDOWS_PACKAGES[@]}" clang libclang-rt-14-dev
    build_windows --target all
    # Windows tests need a display of their own; one virtual display serves the run.
    exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside-display
fi

status=0
REPORTS=$BUILD_DIR/test-reports
rm -rf "$REPORTS" && mkdir -p "$REPORTS"
start_wine "$BUILD_DIR/test-prefix"
trap stop_wine EXIT
# Each GoogleTest program also writes an XML report, for the closing count.
GTEST_OUTPUT="xml:test-reports/" ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 300 || status=1
stop_wine
trap - EXIT

"$PROJECT_ROOT/scripts/native_tests.sh" || status=1

python3 "$PROJECT_ROOT/tools/count_test_results.py" "$REPORTS" || status=1
exit $status
