#!/usr/bin/env bash
# Builds the release packages into build/packages/: Orvane_Config-<version>-win64.zip,
# orvane-config_<version>_<arch>.deb and SHA256SUMS with the checksum of each.
#   scripts/package.sh [linux build folder] [windows build folder]
# Without folders it configures build/package-linux and build/package-windows (program only, no
# tests); given the folders of the linux and windows presets, it packs what they have built.
#   SOURCE_DATE_EPOCH   time stamp of every packed file (default: scripts/source-date-epoch.sh)
#   ORVANE_SIGN_CERT, ORVANE_SIGN_KEY   a code signing certificate and its private key (PEM files):
#       when both are given, the zip's Orvane_Config.exe is signed (scripts/sign-exe.sh, run by
#       CPack on the staged copy; the build folder keeps the unsigned exe); else it is unsigned.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

if [[ -n ${ORVANE_SIGN_CERT:-} || -n ${ORVANE_SIGN_KEY:-} ]]; then
    [[ -n ${ORVANE_SIGN_CERT:-} && -n ${ORVANE_SIGN_KEY:-} ]] ||
        { echo "package.sh: signing needs both ORVANE_SIGN_CERT and ORVANE_SIGN_KEY" >&2; exit 1; }
    echo "== Orvane_Config.exe will be signed with $ORVANE_SIGN_CERT"
else
    echo "== Orvane_Config.exe stays unsigned (no ORVANE_SIGN_CERT and ORVANE_SIGN_KEY)"
fi
linux_build=${1:-build/package-linux}
windows_build=${2:-build/package-windows}
out=build/packages

SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

pack() {  # pack <preset> <build folder>: configure when new, build, run CPack inside the folder
    local preset=$1 build=$2
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake --preset "$preset" -B "$build" -DORVANE_BUILD_TESTS=OFF \
            -DORVANE_BUILD_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build "$build" -j"$(nproc)" >/dev/null
    rm -rf "$build/cpack"
    (cd "$build" && cpack -B cpack >/dev/null)
}

echo "== package: windows ($windows_build)"
pack windows "$windows_build"
echo "== package: linux ($linux_build)"
pack linux "$linux_build"

rm -rf "$out"
mkdir -p "$out"
cp "$windows_build"/cpack/*.zip "$linux_build"/cpack/*.deb "$out/"
(cd "$out" && sha256sum -- *.zip *.deb >SHA256SUMS)
ls -l "$out"
