#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote into build/packages/, as a user gets them:
# lintian, the desktop entry and the AppStream data, the Debian package's files, that its
# program starts and shows its main window, that once installed it makes Orvane-USB where its
# user chooses, the zip's contents and checksum, that packing again gives the same files, and
# that a second clean build of Orvane_Config.exe gives the same bytes.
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
[[ $listing == "LICENSE.txt Orvane_Config.exe README.txt " ]] || fail "$zip holds: $listing"
(cd "$packages" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"
unzip -p "$zip" Orvane_Config.exe | cmp - "$windows_build/app/win32/Orvane_Config.exe" ||
    fail "the zip's Orvane_Config.exe is not the one built in $windows_build"

echo "== packing again gives the same files"
SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH
sleep 1  # a time stamp taken from the clock would now differ
for package in "$deb" "$zip"; do
    if [[ $package == "$deb" ]]; then build=$linux_build; else build=$windows_build; fi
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
