#!/usr/bin/env bash
# Builds the program and runs it under Wine in a project-local prefix. Without a
# display it runs on a virtual one, saves a screenshot and stops again.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

if [ "${1:-}" != "--inside-display" ]; then
    ensure_packages "${WINDOWS_PACKAGES[@]}"
    build_windows --target virelak_dorvanel dorvanel
fi

export WINEPREFIX=$PROJECT_ROOT/.wine-run
PROGRAM=$BUILD_DIR/VirelakDorvanel.exe
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix in $WINEPREFIX (once)..."
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi
# Also for a prefix made by an older run.sh: backups need a real Desktop.
make_profile_folders_real

if [ -n "${DISPLAY:-}" ] && [ "${1:-}" != "--inside-display" ]; then
    exec wine "$PROGRAM"
fi

if [ "${1:-}" != "--inside-display" ]; then
    exec xvfb-run -a -s "-screen 0 1280x960x24" "$0" --inside-display
fi

# Virtual display: a framed window inside Wine's virtual desktop, then a screenshot.
SHOT=$PROJECT_ROOT/build/screenshot.png
wine explorer /desktop=Dorvanel,1280x960 "$PROGRAM" >/dev/null 2>&1 &
sleep "${SCREENSHOT_DELAY:-8}"
import -window root "$SHOT"
wineserver -k 2>/dev/null || true
wait || true
echo "No display: the program ran on a virtual one. Screenshot: $SHOT"
