#!/usr/bin/env bash
# Builds the release packages into build/packages/: Orvane_Config-<version>-x64.msi (the Windows
# installer), Orvane_Config-<version>-win64.zip (the same programs for a stick),
# Orvane_Config-<version>-debug.zip (the Windows programs' debugging information),
# orvane-config_<version>_<arch>.deb, SHA256SUMS with the checksum of each, and winget/ with the
# winget manifest of the MSI (packaging/winget/), ready to submit.
#   scripts/package.sh [linux build folder] [windows build folder]
# Without folders it configures build/package-linux and build/package-windows (program only, no
# tests); given others, it packs what they have built.
#   SOURCE_DATE_EPOCH   time stamp of every packed file (default: scripts/source-date-epoch.sh)
#   ORVANE_SIGN_CERT, ORVANE_SIGN_KEY   a code signing certificate and its private key (PEM files):
#       when both are given, Orvane_Config.exe and Orvane_Config.com in the zip and the MSI, and
#       the MSI itself, are signed (scripts/sign-exe.sh; the build folder keeps the unsigned
#       programs); else they are unsigned.
#   ORVANE_RELEASE_URL   where the release's files are published, for the winget manifest's
#       installer address (default: <website>/download/<version>)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

if [[ -n ${ORVANE_SIGN_CERT:-} || -n ${ORVANE_SIGN_KEY:-} ]]; then
    [[ -n ${ORVANE_SIGN_CERT:-} && -n ${ORVANE_SIGN_KEY:-} ]] ||
        { echo "package.sh: signing needs both ORVANE_SIGN_CERT and ORVANE_SIGN_KEY" >&2; exit 1; }
    echo "== the Windows programs and the MSI will be signed with $ORVANE_SIGN_CERT"
else
    echo "== the Windows programs and the MSI stay unsigned (no ORVANE_SIGN_CERT and ORVANE_SIGN_KEY)"
fi
linux_build=${1:-build/package-linux}
windows_build=${2:-build/package-windows}
out=build/packages
jobs=${ORVANE_PACKAGE_JOBS:-$(nproc)}

SOURCE_DATE_EPOCH=$(scripts/source-date-epoch.sh)
export SOURCE_DATE_EPOCH

pack() {  # pack <preset> <build folder>: configure when new, build, run CPack inside the folder
    local preset=$1 build=$2
    # Never through ccache: with its base folder it hands the compiler relative paths, and the
    # programs' debugging information (and so their build-id) would differ from a build without.
    # The Windows programs are built with line tables too: stripped from the programs, they go
    # into the debug zip, so a crash address reads as a file and line (-g leaves the code as it is).
    local debug_info=()
    [[ $preset == windows ]] && debug_info=(-DCMAKE_C_FLAGS=-g -DCMAKE_CXX_FLAGS=-g)
    if [[ ! -f "$build/CMakeCache.txt" ]]; then
        cmake --preset "$preset" -B "$build" -DORVANE_BUILD_TESTS=OFF \
            -DORVANE_BUILD_BENCHMARKS=OFF -DCMAKE_C_COMPILER_LAUNCHER= \
            -DCMAKE_CXX_COMPILER_LAUNCHER= "${debug_info[@]}" >/dev/null
    elif grep -q '^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=.' "$build/CMakeCache.txt"; then
        cmake "$build" -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= >/dev/null
    fi
    # Qt's resource compiler stamps its data with SOURCE_DATE_EPOCH; data compiled for another
    # commit's time is compiled again.
    if [[ $(cat "$build/source-date-epoch" 2>/dev/null) != "$SOURCE_DATE_EPOCH" ]]; then
        find "$build" -path '*/.rcc/qrc_*.cpp' -delete
        echo "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
    fi
    cmake --build "$build" -j"$jobs" >/dev/null
    rm -rf "$build/cpack"
    (cd "$build" && cpack -B cpack >/dev/null)
}

echo "== package: windows ($windows_build)"
pack windows "$windows_build"
echo "== package: linux ($linux_build)"
pack linux "$linux_build"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$windows_build/CMakeCache.txt")
website=$(sed -n 's/^ORVANE_WEBSITE:STRING=//p' "$windows_build/CMakeCache.txt")
zip=Orvane_Config-$version-win64.zip
msi=Orvane_Config-$version-x64.msi
debug_zip=Orvane_Config-$version-debug.zip
rm -rf "$out"
mkdir -p "$out"
cp "$windows_build/cpack/$zip" "$linux_build"/cpack/*.deb "$out/"
work=$(mktemp -d /tmp/orvane-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== the debugging information: $debug_zip"
# Without extra fields (-X: no owner, no access or change time), each file at the release's time.
cp "$windows_build"/packaging/debug/Orvane_Config.{exe,com}.debug "$work/"
chmod 0644 "$work"/*.debug
touch -d "@$SOURCE_DATE_EPOCH" "$work"/*.debug
(cd "$work" && TZ=UTC zip -q -X -9 "$OLDPWD/$out/$debug_zip" \
    Orvane_Config.exe.debug Orvane_Config.com.debug)

echo "== the installer: $msi"
# From the zip's own files, signed as they are there.
mkdir "$work/files"
unzip -q "$out/$zip" -d "$work/files"
product_code=$(scripts/make-msi.sh "$work/files" "$version" app/resources/orvane.ico "$website" \
    "$out/$msi" 2> >(grep -v 'GLib-GObject-WARNING\|^$' >&2))
if [[ -n ${ORVANE_SIGN_CERT:-} ]]; then
    scripts/sign-exe.sh "$out/$msi" "$work/signed.msi"
    mv "$work/signed.msi" "$out/$msi"
fi

echo "== the winget manifest"
release_url=${ORVANE_RELEASE_URL:-${website%/}/download/$version}
msi_sha256=$(sha256sum "$out/$msi" | cut -c1-64 | tr a-f A-F)
upgrade_code=$(msiinfo export "$out/$msi" Property | sed -n 's/^UpgradeCode\t//p' | tr -d '\r')
mkdir -p "$out/winget"
for template in packaging/winget/*.yaml.in; do
    sed -e "s|@VERSION@|$version|g" -e "s|@PRODUCT_CODE@|{$product_code}|g" \
        -e "s|@UPGRADE_CODE@|$upgrade_code|g" -e "s|@INSTALLER_SHA256@|$msi_sha256|g" \
        -e "s|@INSTALLER_URL@|${release_url%/}/$msi|g" -e "s|@WEBSITE@|$website|g" \
        "$template" >"$out/winget/$(basename "$template" .in)"
done

(cd "$out" && sha256sum -- "$msi" "$zip" "$debug_zip" *.deb >SHA256SUMS)
ls -l "$out" "$out/winget"
