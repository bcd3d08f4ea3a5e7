#!/usr/bin/env bash
# Builds the Windows installer from the zip's files with wixl (packaging/windows/Orvane_Config.wxs)
# and prints its product code.
#   scripts/make-msi.sh <folder with the zip's files> <version> <icon> <website> <out.msi>
# The product code is derived from the version, and the package code from the version and the
# packed files, so a rebuild of one commit gives the same MSI; each new version gets a new
# product code, which a newer MSI's upgrade needs. Every time in the MSI is SOURCE_DATE_EPOCH.
set -euo pipefail
files=${1:?usage: make-msi.sh <files> <version> <icon> <website> <out.msi>}
version=${2:?usage: make-msi.sh <files> <version> <icon> <website> <out.msi>}
icon=${3:?usage: make-msi.sh <files> <version> <icon> <website> <out.msi>}
website=${4:?usage: make-msi.sh <files> <version> <icon> <website> <out.msi>}
out=${5:?usage: make-msi.sh <files> <version> <icon> <website> <out.msi>}
epoch=${SOURCE_DATE_EPOCH:?make-msi.sh needs SOURCE_DATE_EPOCH}
wxs=$(realpath "$(dirname "$0")/../packaging/windows/Orvane_Config.wxs")
out=$(realpath -m "$out")

# A name-based (SHA-1, version 5) UUID in the namespace of Orvane Config's installer, in capitals
# as Windows Installer writes GUIDs.
name_uuid() {
    local namespace=9d3f0b8e5c2a4e1fa7b64c8d2e9f1a35 hash
    hash=$({ printf '%s' "$namespace" | sed 's/../\\x&/g' | xargs -0 printf '%b'; printf '%s' "$1"; } |
        sha1sum | cut -c1-32)
    # The version in the top four bits of the 7th byte, the RFC 4122 variant in the 9th byte's.
    local variant=$(((16#${hash:16:2} & 0x3f) | 0x80))
    hash="${hash:0:12}5${hash:13:3}$(printf '%02x' "$variant")${hash:18}"
    echo "${hash:0:8}-${hash:8:4}-${hash:12:4}-${hash:16:4}-${hash:20:12}" | tr a-f A-F
}

for file in Orvane_Config.exe Orvane_Config.com README.txt LICENSE.txt; do
    [[ -f $files/$file ]] || { echo "make-msi.sh: $files/$file is missing" >&2; exit 1; }
done
product_code=$(name_uuid "product $version")
package_code=$(name_uuid "package $version $(cd "$files" &&
    sha256sum Orvane_Config.exe Orvane_Config.com README.txt LICENSE.txt | sha256sum | cut -c1-64)")

# The cabinet takes each file's own time: a copy with the release's.
stage=$(mktemp -d /tmp/orvane-msi.XXXXXX)
trap 'rm -rf "$stage"' EXIT
cp "$files"/{Orvane_Config.exe,Orvane_Config.com,README.txt,LICENSE.txt} "$icon" "$stage/"
chmod 0644 "$stage"/*
touch -d "@$epoch" "$stage"/*
rm -f "$out"
# wixl takes the files' paths relative to the folder it runs in.
(cd "$stage" && wixl --arch x64 -D Version="$version" -D ProductCode="$product_code" \
    -D PackageCode="$package_code" -D Files=. -D Icon="$(basename "$icon")" \
    -D Website="$website" -o "$out" "$wxs")

# wixl stamps the summary with a revision number of its own and the time it ran: both are set
# here, in place (the strings and times keep their sizes), to the package code and the release's
# time. The summary is the stream holding the revision number as a 38-character string followed by
# the creation and the last saved time (FILETIME, 100 ns since 1601).
revision=$(msiinfo suminfo "$out" | sed -n 's/^Revision number (UUID): //p')
[[ ${#revision} -eq 38 ]] || { echo "make-msi.sh: no revision number in $out" >&2; exit 1; }
offsets=$(grep -obUaF -- "$revision" "$out" | cut -d: -f1)
[[ $(wc -w <<<"$offsets") -eq 1 ]] || { echo "make-msi.sh: the revision number of $out is not found once" >&2; exit 1; }
le64() {  # the 8 bytes of a number, little-endian, as printf escapes
    local value=$1 i bytes=
    for i in 0 1 2 3 4 5 6 7; do
        bytes+=$(printf '\\x%02x' $(((value >> (8 * i)) & 0xff)))
    done
    printf '%s' "$bytes"
}
filetime=$(((epoch + 11644473600) * 10000000))
write_at() { printf '%b' "$2" | dd of="$out" bs=1 seek="$1" conv=notrunc status=none; }
write_at "$offsets" "{$package_code}"
# After the string (39 bytes with its NUL, padded to 40): a FILETIME property is its type (64)
# and its value, twice.
times_at=$((offsets + 40))
for at in "$times_at" $((times_at + 12)); do
    [[ $(od -An -tu4 -j"$at" -N4 "$out" | tr -d ' ') == 64 ]] ||
        { echo "make-msi.sh: the summary of $out is not laid out as expected" >&2; exit 1; }
    write_at $((at + 4)) "$(le64 "$filetime")"
done
[[ $(msiinfo suminfo "$out" | sed -n 's/^Revision number (UUID): //p') == "{$package_code}" ]] ||
    { echo "make-msi.sh: the package code of $out could not be set" >&2; exit 1; }
echo "$product_code"
