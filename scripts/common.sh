# Shared set-up for run.sh, test.sh and bench.sh: Debian packages, the Windows
# cross build, and Wine settings. Sourced, not run.

PROJECT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$PROJECT_ROOT/build/windows}

export WINEDEBUG=-all
# Never stop to offer Mono or Gecko.
export WINEDLLOVERRIDES="mscoree=;mshtml="

ensure_packages() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -ne 0 ] && sudo=sudo
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

WINDOWS_PACKAGES=(cmake make g++-mingw-w64-x86-64-posix wine wine64 xvfb xauth xserver-xorg-core
    googletest unicode-data imagemagick x11-utils fonts-dejavu-core)
# The release command: the Windows Installer package (wixl, msitools), code
# signing (osslsigncode, from bookworm-backports; openssl makes the tests'
# throwaway certificate) and the check of the winget manifests (python3-yaml).
RELEASE_PACKAGES=(wixl msitools osslsigncode openssl python3-yaml)

build_windows() {
    cmake -S "$PROJECT_ROOT" -B "$BUILD_DIR" \
        -DCMAKE_TOOLCHAIN_FILE="$PROJECT_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)" "$@"
}

# A fresh Wine prefix at $1, with its server kept running until stop_wine so
# that each test process does not pay Wine's start-up again. The persistent
# server must be started before anything else uses the prefix.
start_wine() {
    export WINEPREFIX=$1
    local attempt
    for attempt in 1 2; do
        wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
        wineserver -p
        # A first start now and then hangs in Wine's device set-up; start over once.
        if timeout 180 wineboot -i >/dev/null 2>&1; then
            break
        fi
        echo "wineboot did not finish (attempt $attempt)" >&2
    done
    # The Service Control Manager started while the prefix is made cannot start
    # a service registered later (StartServiceW ends in error 1077); after a
    # restart of the server it can, which the service tests need.
    wineserver -k 2>/dev/null || true
    wineserver -p
    # Without a window manager (bare Xvfb) Wine waits about 2 s for one whenever a
    # window is hidden or destroyed; unmanaged windows skip that wait.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    make_profile_folders_real
}

# A new prefix links Desktop, Documents, Downloads and the other profile
# folders to the Linux home; on Windows they are real folders, and the program
# refuses to put a backup through a link. Make every such link a real folder.
make_profile_folders_real() {
    local users=$WINEPREFIX/drive_c/users link
    [ -d "$users" ] || return 0
    while IFS= read -r -d '' link; do
        rm -f "$link" && mkdir -p "$link"
    done < <(find "$users" -mindepth 2 -maxdepth 2 -type l -print0)
}

stop_wine() {
    wineserver -k 2>/dev/null || true
}

# Imports Windows 10's own service keys (tests/fixtures/win10-services.reg,
# kept as UTF-8 text with LF line ends) into $WINEPREFIX. reg import takes
# UTF-16LE with a byte-order mark and CR LF line ends. The import replaces the
# keys of Wine's own services of the same names: only into a throwaway prefix.
import_windows10_services() {
    local fixture=$PROJECT_ROOT/tests/fixtures/win10-services.reg
    local target=$WINEPREFIX/drive_c/windows10-services.reg
    { printf '\xff\xfe'; sed 's/$/\r/' "$fixture" | iconv -f UTF-8 -t UTF-16LE; } >"$target"
    wine reg import 'C:\windows10-services.reg' >/dev/null
    rm -f "$target"
}
