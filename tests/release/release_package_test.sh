#!/usr/bin/env bash
# The release command end to end, as a publisher and an administrator meet it:
# `cmake --build BUILD --target package` with a throwaway code-signing
# certificate made here; the signatures of both programs and of the Windows
# Installer package verify, and a byte changed after signing fails; the sums;
# the package's properties (msiinfo); the winget manifests against schema
# 1.6.0; then, in a Wine prefix of its own, msiexec installs per machine,
# `dorvanel --version` runs by PATH from a new console, the window program
# starts from the installed folder, a package of a higher version upgrades in
# place, and msiexec /x removes what was installed and nothing of a user's
# backups. Usage: release_package_test.sh BUILD_DIR
set -uo pipefail
BUILD=$(cd "$1" && pwd)
source "$(dirname "$0")/../../scripts/common.sh"
RELEASE=$BUILD/release
WORK=$(mktemp -d "${TMPDIR:-/tmp}/dorvanel-release.XXXXXX")
trap 'stop_wine; rm -rf "$WORK"' EXIT
failures=0
CASES=()
xml_text() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' -e 's/"/\&quot;/g'; }
check() { # check DESCRIPTION COMMAND...: one line per check, like a test runner's
    local what=$1
    shift
    local name
    name=$(printf '%s' "$what" | xml_text)
    if "$@" >"$WORK/check.log" 2>&1; then
        echo "[       OK ] $what"
        CASES+=("<testcase name=\"$name\" classname=\"ReleasePackage\"/>")
    else
        echo "[  FAILED  ] $what"
        sed 's/^/    /' "$WORK/check.log" | tail -20
        failures=$((failures + 1))
        CASES+=("<testcase name=\"$name\" classname=\"ReleasePackage\"><failure message=\"failed\">$(tail -20 "$WORK/check.log" | xml_text)</failure></testcase>")
    fi
}
# Where the test command collects GoogleTest's reports, this run's checks are
# reported the same way, so that they are counted with the others.
write_report() {
    case "${GTEST_OUTPUT:-}" in
    xml:*/) ;;
    *) return 0 ;;
    esac
    local folder=${GTEST_OUTPUT#xml:}
    mkdir -p "$folder"
    {
        echo '<?xml version="1.0" encoding="UTF-8"?>'
        echo "<testsuites><testsuite name=\"ReleasePackage\" tests=\"${#CASES[@]}\" failures=\"$failures\">"
        printf '%s\n' "${CASES[@]}"
        echo '</testsuite></testsuites>'
    } >"$folder/release_package.xml"
}
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
ZIP=$RELEASE/VirelakDorvanel-$VERSION-win64.zip
MSI=$RELEASE/VirelakDorvanel-$VERSION-x64.msi

# A throwaway certificate for code signing, with a password that must never
# appear in the release command's output.
PASSWORD="throwaway-$RANDOM-$RANDOM"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Dorvanel release test" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1
openssl pkcs12 -export -inkey "$WORK/key.pem" -in "$WORK/cert.pem" -out "$WORK/signing.pfx" \
    -passout "pass:$PASSWORD"

package() {
    rm -rf "$RELEASE"
    DORVANEL_SIGNING_PFX=$WORK/signing.pfx DORVANEL_SIGNING_PASSWORD=$PASSWORD \
        cmake --build "$BUILD" --target package >"$WORK/package.log" 2>&1
}
check "the release command makes the ZIP, the package, the sums and the manifests" package
check "the release command never prints the password" bash -c "! grep -qF -- '$PASSWORD' '$WORK/package.log'"
for file in "$ZIP" "$MSI" "$RELEASE/SHA256SUMS"; do
    check "$(basename "$file") is in the release folder" test -s "$file"
done
check "SHA256SUMS holds the ZIP and the package" bash -c "cd '$RELEASE' && sha256sum -c SHA256SUMS && [ \$(wc -l <SHA256SUMS) = 2 ]"

mkdir -p "$WORK/zip"
(cd "$WORK/zip" && cmake -E tar xf "$ZIP")
UNPACKED=$WORK/zip/VirelakDorvanel-$VERSION-win64
check "the ZIP's own SHA256SUMS holds its signed files" bash -c "cd '$UNPACKED' && sha256sum -c SHA256SUMS"
for file in "$UNPACKED/VirelakDorvanel.exe" "$UNPACKED/dorvanel.exe" "$MSI"; do
    check "$(basename "$file") carries a signature that verifies" \
        osslsigncode verify -CAfile "$WORK/cert.pem" -in "$file"
    cp "$file" "$WORK/changed"
    size=$(stat -c %s "$WORK/changed")
    printf '\x5a' | dd of="$WORK/changed" bs=1 seek=$((size / 3)) conv=notrunc status=none
    check "$(basename "$file") changed after signing fails verification" \
        bash -c "! osslsigncode verify -CAfile '$WORK/cert.pem' -in '$WORK/changed'"
done

msi_property() { msiinfo export "$MSI" Property | tr -d '\r' | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
check "ProductName" test "$(msi_property ProductName)" = "Virelak Dorvanel"
check "ProductVersion is the project's version" test "$(msi_property ProductVersion)" = "$VERSION"
check "Manufacturer" test "$(msi_property Manufacturer)" = "Virelak"
check "ALLUSERS: a per-machine install" test "$(msi_property ALLUSERS)" = "1"
check "the UpgradeCode never changes" test "$(msi_property UpgradeCode)" = "{3B8F2A9C-52D4-4C1E-8E0B-7D2F6A1C9E44}"
check "the package puts its folder on the machine's PATH" \
    bash -c "msiinfo export '$MSI' Environment | tr -d '\\r' | grep -qP '^PathEntry\t=-\*PATH\t\[~\];\[INSTALLDIR\]\tConsoleProgram'"
check "the winget manifests meet schema 1.6.0 and name the files' SHA-256" \
    python3 "$(dirname "$0")/check_winget_manifests.py" "$RELEASE/winget/Virelak.Dorvanel/$VERSION" "$RELEASE"

# A second package of a higher version, from the same files.
NEXT=$(echo "$VERSION" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')
NEXT_MSI=$WORK/VirelakDorvanel-$NEXT-x64.msi
check "a package of version $NEXT is made from the same files" \
    cmake -DFILES="$UNPACKED" -DOUTPUT="$NEXT_MSI" -DVERSION="$NEXT" -DMANUFACTURER=Virelak \
    -DSOURCE_DIR="$PROJECT_ROOT" -P "$PROJECT_ROOT/cmake/make_msi.cmake"

# Under Wine, in a prefix of its own: the shared test prefix keeps running.
start_wine "$BUILD/release-prefix" >/dev/null 2>&1
INSTALLED="$WINEPREFIX/drive_c/Program Files/Virelak/Dorvanel"
cp "$MSI" "$WINEPREFIX/drive_c/dorvanel.msi"
cp "$NEXT_MSI" "$WINEPREFIX/drive_c/dorvanel-next.msi"
machine_path() {
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' /v PATH |
        tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p' | tr ';' '\n' | grep -ciF 'Program Files\Virelak\Dorvanel'
}
products() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null |
        tr -d '\r' | grep -c 'DisplayName *REG_SZ *Virelak Dorvanel$'
}
shortcut() { find "$WINEPREFIX/drive_c" -iname 'Virelak Dorvanel.lnk' | grep -q .; }
new_console_version() { # a new console after the server restarts, as after a new sign-in
    wineserver -k
    wineserver -p
    (cd "$WORK" && wine cmd /c "cd /d C:\\ && dorvanel --version") | tr -d '\r'
}
check "msiexec /i /qn installs" wine msiexec /i 'C:\dorvanel.msi' /qn
for name in VirelakDorvanel.exe dorvanel.exe dorvanel-logo.ico README.md LICENSE; do
    check "$name is installed" cmp "$INSTALLED/$name" "$UNPACKED/$name"
done
check "the Start menu has the window program's shortcut" shortcut
check "the folder is on the machine's PATH once" test "$(machine_path)" = 1
check "dorvanel --version runs by PATH from a new console" test "$(new_console_version)" = "dorvanel $VERSION"
window_starts() {
    wine "C:\\Program Files\\Virelak\\Dorvanel\\VirelakDorvanel.exe" >/dev/null 2>&1 &
    for _ in $(seq 1 120); do
        xwininfo -root -tree 2>/dev/null | grep -q '"Virelak Windows Dorvanel' && return 0
        sleep 0.5
    done
    return 1
}
check "the window program starts from the installed folder" window_starts
wineserver -k
wineserver -p

check "a package of version $NEXT upgrades in place" wine msiexec /i 'C:\dorvanel-next.msi' /qn
check "one product is installed after the upgrade" test "$(products)" = 1
check "the upgrade is version $NEXT" bash -c "wine reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall' /s | tr -d '\r' | grep -q 'DisplayVersion *REG_SZ *$NEXT\$'"
check "the folder is on the machine's PATH once after the upgrade" test "$(machine_path)" = 1
check "the programs are still installed" test -f "$INSTALLED/dorvanel.exe"

# A user's backups and journal are the user's: uninstall never touches them.
BACKUPS="$WINEPREFIX/drive_c/users/$(id -un)/Desktop/RegistryBackups"
mkdir -p "$BACKUPS"
echo kept >"$BACKUPS/HKLM_SYSTEM_CurrentControlSet_Services_Spooler_20270101_000000.reg"
echo kept >"$BACKUPS/journal.jsonl"
check "msiexec /x /qn removes it" wine msiexec /x 'C:\dorvanel-next.msi' /qn
check "the installed folder is gone" test ! -e "$INSTALLED"
check "the shortcut is gone" bash -c "! find '$WINEPREFIX/drive_c' -iname 'Virelak Dorvanel.lnk' | grep -q ."
check "the folder is off the machine's PATH" test "$(machine_path)" = 0
check "no product is left installed" test "$(products)" = 0
check "a user's backups and journal stay" test -s "$BACKUPS/journal.jsonl" -a -s "$BACKUPS/HKLM_SYSTEM_CurrentControlSet_Services_Spooler_20270101_000000.reg"

write_report
echo "release package: $((${#CASES[@]} - failures)) passed, $failures failed"
exit $((failures > 0))
