#!/usr/bin/env bash
# Installs the Debian 12 packages a build needs, only those that are missing.
#   scripts/install-deps.sh run    what building and starting the Linux program needs
#   scripts/install-deps.sh package   what scripts/package.sh needs: both builds and CPack's tools
#   scripts/install-deps.sh all    everything: both builds, packages, tests, fuzzers and benchmarks
#   scripts/install-deps.sh screenshots   all, and what the screenshot scripts draw with
set -euo pipefail

run_packages=(cmake make g++ pkg-config qt6-base-dev libicu-dev libsqlite3-dev libfontconfig-dev)
# dpkg-dev: CPack finds the Debian package's dependencies with its dpkg-shlibdeps; osslsigncode
# signs the Windows programs and the MSI when a certificate is given; wixl makes the MSI and
# msitools reads it back; unzip takes the zip's files for the MSI, zip packs the debug zip.
package_packages=("${run_packages[@]}" mingw-w64 g++-mingw-w64-x86-64-posix dpkg-dev osslsigncode
    wixl msitools unzip zip)
# lintian, desktop-file-utils, appstream and unzip check the packages; devscripts has
# hardening-check, and openssl makes the certificate the signing check signs with.
all_packages=("${package_packages[@]}" googletest libgtest-dev libbenchmark-dev libmcrypt-dev
    wine wine64 xvfb xauth clang-14 libclang-rt-14-dev clang-format util-linux
    lintian desktop-file-utils appstream unzip devscripts openssl)
screenshot_packages=("${all_packages[@]}" imagemagick fonts-wine)

case "${1:-all}" in
    run) wanted=("${run_packages[@]}") ;;
    package) wanted=("${package_packages[@]}") ;;
    all) wanted=("${all_packages[@]}") ;;
    screenshots) wanted=("${screenshot_packages[@]}") ;;
    *) echo "usage: $0 [run|package|all|screenshots]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
    command -v sudo >/dev/null || { echo "Run as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
