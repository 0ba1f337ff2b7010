#!/usr/bin/env bash
# Builds VirelakDorvanel.exe and dorvanel.exe twice from the committed sources (HEAD), in two
# temporary folders at different paths, one after the other (so at different
# times, and with different time zones), and compares the SHA-256 of the two
# programs, of the two signed and stripped of their signatures again, and of
# the Windows Installer package of each. Exit status 0 when all are
# byte-identical.
# Not part of ./test.sh: it takes two full builds. JOBS sets the build's -j (2).
set -euo pipefail
source "$(dirname "$0")/common.sh"

JOBS=${JOBS:-2}
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorvanel-reproducible.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# Tools that stamp a date (GCC's __DATE__, which the build refuses anyway, and
# CMake's string(TIMESTAMP)) take it from here instead of the clock.
SOURCE_DATE_EPOCH=$(git -C "$PROJECT_ROOT" log -1 --format=%ct)
export SOURCE_DATE_EPOCH

# A throwaway code-signing certificate: each build's programs are signed with
# it and the signatures removed again before they are compared, so that a
# signed release can be checked against the sources (a signature holds its
# own time and is never the same twice).
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Reproducibility check" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$WORK/key.pem" -out "$WORK/cert.pem" \
    >/dev/null 2>&1
openssl pkcs12 -export -inkey "$WORK/key.pem" -in "$WORK/cert.pem" -out "$WORK/sign.pfx" \
    -passout pass:check

# Copies HEAD to $1, builds the two programs and the Windows Installer package
# there, and prints the SHA-256 of the programs, of the programs signed and
# stripped of their signatures again, and of the package.
build_copy() {
    local source=$1
    mkdir -p "$source"
    git -C "$PROJECT_ROOT" archive HEAD | tar -x -C "$source"
    cmake -S "$source" -B "$source/build/windows" \
        -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$source/build/windows" -j"$JOBS" --target virelak_dorvanel dorvanel >/dev/null
    local built=$source/build/windows files=$source/build/windows/msi-files
    mkdir -p "$files"
    cp "$built/VirelakDorvanel.exe" "$built/dorvanel.exe" "$source/resources/dorvanel-logo.ico" \
        "$source/README.md" "$source/LICENSE" "$files/"
    cmake -DFILES="$files" -DOUTPUT="$built/package.msi" -DVERSION=1.0.0 -DMANUFACTURER=Virelak \
        -DSOURCE_DIR="$source" -P "$source/cmake/make_msi.cmake" >/dev/null 2>&1
    for program in VirelakDorvanel.exe dorvanel.exe; do
        osslsigncode sign -pkcs12 "$WORK/sign.pfx" -pass check -in "$built/$program" \
            -out "$built/signed-$program" >/dev/null
        osslsigncode remove-signature -in "$built/signed-$program" -out "$built/stripped-$program" \
            >/dev/null
    done
    (cd "$built" && sha256sum VirelakDorvanel.exe dorvanel.exe stripped-VirelakDorvanel.exe \
        stripped-dorvanel.exe package.msi | cut -d' ' -f1 | tr '\n' ' ')
}

echo "Commit $(git -C "$PROJECT_ROOT" rev-parse --short HEAD), SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
echo "Build 1 in $WORK/first/dorvanel ($(date -u +%H:%M:%S) UTC)"
first=$(TZ=UTC build_copy "$WORK/first/dorvanel")
echo "Build 2 in $WORK/second/another-place/src ($(date -u +%H:%M:%S) UTC)"
second=$(TZ=Pacific/Auckland build_copy "$WORK/second/another-place/src")

echo "build 1: $first"
echo "build 2: $second"
if [ "$first" = "$second" ]; then
    echo "Reproducible: both programs, the same signed and stripped of their signatures, and" \
        "the Windows Installer package are byte-identical in the two builds."
else
    echo "NOT reproducible: the two builds differ in" \
        "$(cmp -l "$WORK/first/dorvanel/build/windows/VirelakDorvanel.exe" \
            "$WORK/second/another-place/src/build/windows/VirelakDorvanel.exe" | wc -l) bytes." >&2
    exit 1
fi
