#!/usr/bin/env bash
# Runs one Windows test program (its path, then its arguments) in a fresh Wine
# prefix of its own that holds Windows 10's own service keys over Wine's. The
# prefix shared by the other test programs is left as it is; its server keeps
# running.
set -euo pipefail
program=$1
shift
source "$(dirname "$0")/common.sh"
start_wine "$(dirname "$program")/windows10-prefix"
trap stop_wine EXIT
import_windows10_services
wine "$program" "$@"
