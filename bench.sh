#!/usr/bin/env bash
# Runs the benchmarks (never part of the tests) in a throwaway Wine prefix on a
# virtual display, then each fuzz target for a longer run. Prints the figures.
#   ./bench.sh            all benchmarks, fuzzing 120 s per target
#   FUZZ_SECONDS=0 ./bench.sh   benchmarks only
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

if [ "${1:-}" != "--inside-display" ]; then
    ensure_packages "${WINDOWS_PACKAGES[@]}" clang libclang-rt-14-dev
    BENCHES=$(cd "$PROJECT_ROOT/bench" && ls *.cpp | sed 's/\.cpp$//')
    build_windows --target $BENCHES
    xvfb-run -a -s "-screen 0 1600x1200x24" "$0" --inside-display
    FUZZ=${FUZZ_SECONDS:-120}
    if [ "$FUZZ" -gt 0 ]; then
        FUZZ_SECONDS=$FUZZ "$PROJECT_ROOT/scripts/native_tests.sh"
    fi
    exit 0
fi

start_wine "$BUILD_DIR/bench-prefix"
trap stop_wine EXIT
# Every benchmark runs over Windows 10's own service keys beside its synthetic ones.
import_windows10_services
for bench in "$PROJECT_ROOT"/bench/*.cpp; do
    name=$(basename "$bench" .cpp)
    echo
    echo "### $name"
    wine "$BUILD_DIR/$name.exe"
done
