#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote into build/packages/, as a user gets them:
# lintian, the desktop entry and the AppStream data, the Debian package's files, that its
# program starts and shows its main window, that once installed it makes Orvane-USB where its
# user chooses, the zip's contents and checksum, that both programs carry the platform's exploit
# mitigations, that the exe can be signed, that packing again gives the same files, and that a
# second clean build of Orvane_Config.exe gives the same bytes.
#   scripts/check-packages.sh <linux build folder> <windows build folder>
# The linux folder must hold the tests (the linux preset's); the windows one is what was packed.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:?usage: check-packages.sh <linux build folder> <windows build folder>}
windows_build=${2:?usage: check-packages.sh <linux build folder> <windows build folder>}
packages=build/packages

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
deb=$packages/orvane-config_${version}_$(dpkg --print-architecture).deb
zip=$packages/Orvane_Config-${version}-win64.zip
work=$(mktemp -d /tmp/orvane-packages.XXXXXX)
installed=
user_home=
cleanup() {
    [[ -z $installed ]] || "${as_root[@]}" dpkg --purge orvane-config >/dev/null || true
    [[ -z $user_home ]] || "${as_root[@]}" rm -rf "$user_home"
    rm -rf "$work"
}
trap cleanup EXIT
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
fail() {
    echo "package check failed: $*" >&2
    exit 1
}
# The checks pack again and build again unsigned, whatever the caller's environment says.
unset ORVANE_SIGN_CERT ORVANE_SIGN_KEY ORVANE_SIGN_TIMESTAMP_URL
pe_signed() {  # pe_signed <exe>: true when the PE's certificate table is not empty
    x86_64-w64-mingw32-objdump -p "$1" | awk '/^Entry 4 / { signed = ($3 !~ /^0+$/) } END { exit !signed }'
}

echo "== lintian"
# Warnings fail too: fix each, or, where it is meant, give it a line with its reason in a
# lintian overrides file installed as /usr/share/lintian/overrides/orvane-config.
lintian --allow-root --fail-on error,warning "$deb"

echo "== the Debian package's files"
dpkg-deb -x "$deb" "$work/root"
while read -r path; do
    [[ -f "$work/root/$path" ]] || fail "$deb lacks /$path"
done <"$linux_build/packaging/deb-files.txt"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libsqlite3-0; do
    [[ $depends == *"$library "* ]] || fail "$deb does not depend on $library: $depends"
done
desktop-file-validate "$work/root/usr/share/applications/orvane-config.desktop"
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.metainfo.xml

echo "== the packaged program starts"
probe=$(realpath "$linux_build/tests/package/liborvane_start_probe.so")
# A fresh store: the first-run notice comes first, then the main window.
ORVANE_USER_STORE="$work/store/user.db" ORVANE_MACHINE_STORE="$work/store/machine.db" \
    QT_QPA_PLATFORM=offscreen LD_PRELOAD="$probe" \
    timeout 60 "$work/root/usr/bin/orvane-config" >"$work/start.log" 2>"$work/start.err" ||
    { cat "$work/start.log" "$work/start.err"; fail "the packaged program did not start"; }
grep -qx "main window: Orvane - Autologins" "$work/start.log" ||
    { cat "$work/start.log" "$work/start.err"; fail "the packaged program showed no main window"; }

echo "== USB Export from the installed package, as a user"
# Installed into the system as a user installs it (the check runs as root on a machine of its
# own, as CI does), and purged again. A user who may not write /usr/bin clicks "USB Export" and
# answers the chooser with a folder of their own.
exec 9>/tmp/orvane-config-install-check.lock
flock 9  # two checks at once would install and purge under each other
if dpkg-query -W -f='${Status}' orvane-config 2>/dev/null | grep -q "ok installed"; then
    fail "orvane-config is installed already: remove it, then check again"
fi
installed=yes
"${as_root[@]}" dpkg -i "$deb" >/dev/null
user_home=$(mktemp -d /tmp/orvane-user.XXXXXX)
mkdir -m 0700 "$user_home/run" "$user_home/stick"
install -m 0644 "$linux_build/tests/package/liborvane_export_probe.so" "$user_home/probe.so"
"${as_root[@]}" chown -R nobody: "$user_home"
"${as_root[@]}" runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$user_home" \
    XDG_RUNTIME_DIR="$user_home/run" QT_QPA_PLATFORM=offscreen \
    ORVANE_PROBE_FOLDER="$user_home/stick" \
    timeout 60 env LD_PRELOAD="$user_home/probe.so" /usr/bin/orvane-config \
    >"$work/export.log" 2>"$work/export.err" ||
    { cat "$work/export.log" "$work/export.err"; fail "the installed program did not export"; }
export_shown() { grep -qxF "$1" "$work/export.log" || { cat "$work/export.log"; fail "$2"; }; }
export_shown "chooser: Where should Orvane-USB be made?" "the export showed no folder chooser"
closing="Copy '$user_home/stick/Orvane-USB' to your USB stick, run Orvane.exe and have fun."
export_shown "box: $closing" "the export did not end with its closing message"
export_shown "export ended" "the export did not return to the main window"
[[ $(stat -c %U "$user_home/stick/Orvane-USB/orvane.usb" 2>/dev/null) == nobody ]] ||
    { cat "$work/export.log"; fail "no Orvane-USB/orvane.usb of the user's in the chosen folder"; }
[[ ! -e /usr/bin/Orvane-USB ]] || fail "the export wrote /usr/bin/Orvane-USB"

echo "== the zip"
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[[ $listing == "LICENSE.txt Orvane_Config.com Orvane_Config.exe README.txt " ]] ||
    fail "$zip holds: $listing"
(cd "$packages" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
unzip -p "$zip" Orvane_Config.exe >"$work/Orvane_Config.exe"
built_exe=$windows_build/app/win32/Orvane_Config.exe
if pe_signed "$work/Orvane_Config.exe"; then
    # A release signed by scripts/package.sh: the signature is checked against the system's
    # certificate authorities, and the exe without it against the one built.
    echo "the zip's Orvane_Config.exe is signed"
    osslsigncode verify -in "$work/Orvane_Config.exe" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; fail "the signature of the zip's Orvane_Config.exe does not verify"; }
    osslsigncode remove-signature -in "$work/Orvane_Config.exe" -out "$work/unsigned.exe" >/dev/null
    # Signing also sets the header's checksum and pads the file to 8 bytes.
    size=$(stat -c %s "$built_exe")
    checksum_at=$(($(od -An -tu4 -j60 -N4 "$built_exe") + 88))
    cp "$built_exe" "$work/built.exe"
    head -c "$size" "$work/unsigned.exe" >"$work/unsigned.cut"
    for file in "$work/built.exe" "$work/unsigned.cut"; do
        printf '\0\0\0\0' | dd of="$file" bs=1 seek="$checksum_at" conv=notrunc status=none
    done
    cmp "$work/built.exe" "$work/unsigned.cut" && [[ -z $(tail -c +$((size + 1)) "$work/unsigned.exe" | tr -d '\0') ]] ||
        fail "the zip's Orvane_Config.exe, unsigned, is not the one built in $windows_build"
else
    cmp "$work/Orvane_Config.exe" "$built_exe" ||
        fail "the zip's Orvane_Config.exe is not the one built in $windows_build"
fi

unzip -p "$zip" Orvane_Config.com >"$work/Orvane_Config.com"
if pe_signed "$work/Orvane_Config.com"; then
    osslsigncode verify -in "$work/Orvane_Config.com" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; fail "the signature of the zip's Orvane_Config.com does not verify"; }
else
    cmp "$work/Orvane_Config.com" "$windows_build/cli/Orvane_Config.com" ||
        fail "the zip's Orvane_Config.com is not the one built in $windows_build"
fi

echo "== exploit mitigations of the packaged programs"
scripts/check-hardening.sh linux "$work/root/usr/bin/orvane-config" \
    "$linux_build/compile_commands.json" || fail "/usr/bin/orvane-config in $deb is not hardened"
scripts/check-hardening.sh windows "$work/Orvane_Config.exe" \
    "$windows_build/compile_commands.json" || fail "Orvane_Config.exe in $zip is not hardened"
scripts/check-hardening.sh windows "$work/Orvane_Config.com" \
    "$windows_build/compile_commands.json" || fail "Orvane_Config.com in $zip is not hardened"

echo "== signing Orvane_Config.exe"
# With a throwaway self-signed certificate made here, through the script scripts/package.sh signs
# with; the signature must verify with that certificate as the authority, and must fail to once
# a byte of the signed code has changed.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/sign-key.pem" -out "$work/sign-cert.pem" \
    -days 2 -subj "/CN=Orvane Config package check" -addext extendedKeyUsage=codeSigning \
    >/dev/null 2>&1 || fail "openssl could not make a test certificate"
ORVANE_SIGN_CERT=$work/sign-cert.pem ORVANE_SIGN_KEY=$work/sign-key.pem \
    scripts/sign-exe.sh "$built_exe" "$work/signed.exe" || fail "signing Orvane_Config.exe failed"
pe_signed "$work/signed.exe" || fail "the signed Orvane_Config.exe carries no signature"
osslsigncode verify -CAfile "$work/sign-cert.pem" -in "$work/signed.exe" >"$work/verify.log" 2>&1 ||
    { cat "$work/verify.log"; fail "the signed Orvane_Config.exe does not verify"; }
cp "$work/signed.exe" "$work/tampered.exe"
printf 'X' | dd of="$work/tampered.exe" bs=1 seek=4096 conv=notrunc status=none
if osslsigncode verify -CAfile "$work/sign-cert.pem" -in "$work/tampered.exe" >/dev/null 2>&1; then
    fail "a signed Orvane_Config.exe changed after signing still verifies"
fi

echo "== packing again gives the same files"
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH
sleep 1  # a time stamp taken from the clock would now differ
for package in "$deb" "$zip"; do
    if [[ $package == "$deb" ]]; then build=$linux_build; else build=$windows_build; fi
    if [[ $package == "$zip" ]] && pe_signed "$work/Orvane_Config.exe"; then
        echo "(the signed zip carries its signing time: its exe was compared unsigned above)"
        continue
    fi
    (cd "$build" && cpack -B "$work/again" >/dev/null)
    cmp "$package" "$work/again/$(basename "$package")" || fail "packing $package again differs"
done

echo "== a second clean build of Orvane_Config.exe"
# Without ccache, which would hand back the first build's objects.
env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
    cmake --preset windows -B "$work/windows" -DORVANE_BUILD_TESTS=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
cmake --build "$work/windows" --target Orvane_Config -j"$(nproc)" >/dev/null
cmp "$windows_build/app/win32/Orvane_Config.exe" "$work/windows/app/win32/Orvane_Config.exe" ||
    fail "two builds of Orvane_Config.exe differ"
echo "packages: all checks passed"
