#!/usr/bin/env bash
# Checks the packages that scripts/package.sh wrote into build/packages/, as a user gets them:
# lintian, the desktop entry and the AppStream data, the Debian package's files, that its
# program starts and shows its main window, that once installed it makes Orvane-USB where its
# user chooses; the zip's contents and checksums, that its programs are the stripped ones with
# their debugging information in the debug zip; the MSI installed, upgraded and uninstalled under
# Wine, and the winget manifest against it; that both programs carry the platform's exploit
# mitigations, that the exe and the MSI can be signed, that packing again gives the same files,
# and that the same sources built again in another folder give the same packages.
#   scripts/check-packages.sh [linux build folder] [windows build folder]
# The folders are those package.sh packed (by default its own). The probes the check loads into
# the Linux program or runs beside the Windows one are built in the linux and windows presets'
# folders (build/linux, build/windows), configured first when they are not there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
linux_build=${1:-build/package-linux}
windows_build=${2:-build/package-windows}
packages=build/packages
fail() {
    echo "package check failed: $*" >&2
    exit 1
}
[[ -f $packages/SHA256SUMS && -f $linux_build/CMakeCache.txt && -f $windows_build/CMakeCache.txt ]] ||
    fail "no packages in $packages from $linux_build and $windows_build: run scripts/package.sh first"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
website=$(sed -n 's/^ORVANE_WEBSITE:STRING=//p' "$windows_build/CMakeCache.txt")
deb=$packages/orvane-config_${version}_$(dpkg --print-architecture).deb
zip=$packages/Orvane_Config-${version}-win64.zip
msi=$packages/Orvane_Config-${version}-x64.msi
debug_zip=$packages/Orvane_Config-${version}-debug.zip
# The time scripts/package.sh packed with, which it notes in the build folders.
packed_at=$(cat "$linux_build/source-date-epoch" 2>/dev/null || scripts/source-date-epoch.sh)
work=$(mktemp -d /tmp/orvane-packages.XXXXXX)
installed=
user_home=
export WINEPREFIX=$work/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
    [[ -z $installed ]] || "${as_root[@]}" dpkg --purge orvane-config >/dev/null || true
    [[ -z $user_home ]] || "${as_root[@]}" rm -rf "$user_home"
    [[ ! -d $WINEPREFIX ]] || wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
as_root=()
[[ $(id -u) -eq 0 ]] || as_root=(sudo)
# The checks pack again and build again unsigned, whatever the caller's environment says.
unset ORVANE_SIGN_CERT ORVANE_SIGN_KEY ORVANE_SIGN_TIMESTAMP_URL
pe_signed() {  # pe_signed <exe or msi>: true when it carries an Authenticode signature
    if [[ $1 == *.msi ]]; then
        rm -f "$work/signature.der"
        osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1
    else
        x86_64-w64-mingw32-objdump -p "$1" | awk '/^Entry 4 / { signed = ($3 !~ /^0+$/) } END { exit !signed }'
    fi
}

echo "== the probes"
build_probes() {  # build_probes <preset> <target>...: in the preset's folder, configured when new
    local preset=$1
    shift
    [[ -f build/$preset/CMakeCache.txt ]] || cmake --preset "$preset" >/dev/null
    cmake --build "build/$preset" -j"$(nproc)" --target "$@" >"$work/probes.log" 2>&1 ||
        { tail -n 40 "$work/probes.log"; fail "the probes of the $preset build did not build"; }
}
build_probes linux orvane_start_probe orvane_export_probe
build_probes windows orvane_installed_export_probe
probes=build/linux/tests/package
windows_probe=build/windows/tests/package/orvane_installed_export_probe.exe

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
probe=$(realpath "$probes/liborvane_start_probe.so")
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
install -m 0644 "$probes/liborvane_export_probe.so" "$user_home/probe.so"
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

echo "== the checksums"
listed=$(awk '{ print $2 }' "$packages/SHA256SUMS" | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$(basename "$msi")" "$(basename "$zip")" "$(basename "$debug_zip")" \
    "$(basename "$deb")" | sort | tr '\n' ' ')
[[ $listed == "$expected" ]] || fail "SHA256SUMS lists $listed, not $expected"
(cd "$packages" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match"

echo "== the zip"
listing=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[[ $listing == "LICENSE.txt Orvane_Config.com Orvane_Config.exe README.txt " ]] ||
    fail "$zip holds: $listing"
unzip -q "$zip" -d "$work/files"

echo "== the stripped programs and their debugging information"
listing=$(unzip -Z1 "$debug_zip" | sort | tr '\n' ' ')
[[ $listing == "Orvane_Config.com.debug Orvane_Config.exe.debug " ]] ||
    fail "$debug_zip holds: $listing"
unzip -q "$debug_zip" -d "$work/debug"
crc32() { gzip -c <"$1" | tail -c8 | head -c4 | od -An -tx4 | tr -d ' '; }
for program in Orvane_Config.exe Orvane_Config.com; do
    # No symbols and no debugging sections left; the link names the .debug file and its CRC.
    if [[ -n $(x86_64-w64-mingw32-nm "$work/files/$program" 2>/dev/null) ]] ||
        x86_64-w64-mingw32-objdump -h "$work/files/$program" | grep -q ' \.debug_'; then
        fail "the zip's $program is not stripped"
    fi
    x86_64-w64-mingw32-objcopy --dump-section .gnu_debuglink="$work/link" "$work/files/$program" \
        "$work/scratch" 2>/dev/null || fail "the zip's $program has no .gnu_debuglink"
    [[ $(tr -d '\0' <"$work/link" | head -c $((${#program} + 6))) == "$program.debug" ]] ||
        fail "the zip's $program links to $(tr '\0' ' ' <"$work/link" | cut -c1-40), not $program.debug"
    [[ $(tail -c4 "$work/link" | od -An -tx4 | tr -d ' ') == $(crc32 "$work/debug/$program.debug") ]] ||
        fail "the CRC in the zip's $program does not match $program.debug in $debug_zip"
    # The symbols a crash address is read with, at the very addresses of the shipped code.
    entry=$(x86_64-w64-mingw32-nm "$work/debug/$program.debug" | awk '$3 == "main" || $3 == "wmain" || $3 == "wWinMain" { print $1; exit }')
    [[ -n $entry ]] || fail "$program.debug names no main function"
    x86_64-w64-mingw32-objdump -d --start-address="0x$entry" --stop-address=$((16#$entry + 16)) \
        "$work/files/$program" | grep -q '^ *[0-9a-f]*:' ||
        fail "the zip's $program has no code where $program.debug puts its main function"
done

built_exe=$windows_build/packaging/release/Orvane_Config.exe
for program in Orvane_Config.exe Orvane_Config.com; do
    shipped=$work/files/$program
    built=$windows_build/packaging/release/$program
    if pe_signed "$shipped"; then
        # A release signed by scripts/package.sh: the signature is checked against the system's
        # certificate authorities, and the program without it against the one built.
        echo "the zip's $program is signed"
        osslsigncode verify -in "$shipped" >"$work/verify.log" 2>&1 ||
            { cat "$work/verify.log"; fail "the signature of the zip's $program does not verify"; }
        osslsigncode remove-signature -in "$shipped" -out "$work/unsigned" >/dev/null
        # Signing also sets the header's checksum and pads the file to 8 bytes.
        size=$(stat -c %s "$built")
        checksum_at=$(($(od -An -tu4 -j60 -N4 "$built") + 88))
        cp "$built" "$work/built"
        head -c "$size" "$work/unsigned" >"$work/unsigned.cut"
        for file in "$work/built" "$work/unsigned.cut"; do
            printf '\0\0\0\0' | dd of="$file" bs=1 seek="$checksum_at" conv=notrunc status=none
        done
        cmp "$work/built" "$work/unsigned.cut" && [[ -z $(tail -c +$((size + 1)) "$work/unsigned" | tr -d '\0') ]] ||
            fail "the zip's $program, unsigned, is not the one built in $windows_build"
    else
        cmp "$shipped" "$built" || fail "the zip's $program is not the one built in $windows_build"
    fi
done

echo "== exploit mitigations of the packaged programs"
scripts/check-hardening.sh linux "$work/root/usr/bin/orvane-config" \
    "$linux_build/compile_commands.json" || fail "/usr/bin/orvane-config in $deb is not hardened"
for program in Orvane_Config.exe Orvane_Config.com; do
    scripts/check-hardening.sh windows "$work/files/$program" \
        "$windows_build/compile_commands.json" "$work/debug/$program.debug" ||
        fail "$program in $zip is not hardened"
done

echo "== signing Orvane_Config.exe and the MSI"
# With a throwaway self-signed certificate made here, through the script scripts/package.sh signs
# with; the signature must verify with that certificate as the authority, and must fail to once
# a byte of the signed file has changed.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/sign-key.pem" -out "$work/sign-cert.pem" \
    -days 2 -subj "/CN=Orvane Config package check" -addext extendedKeyUsage=codeSigning \
    >/dev/null 2>&1 || fail "openssl could not make a test certificate"
for file in "$built_exe" "$msi"; do
    name=$(basename "$file")
    if [[ $file == "$msi" ]] && pe_signed "$msi"; then
        osslsigncode remove-signature -in "$msi" -out "$work/unsigned.msi" >/dev/null
        file=$work/unsigned.msi
    fi
    ORVANE_SIGN_CERT=$work/sign-cert.pem ORVANE_SIGN_KEY=$work/sign-key.pem \
        scripts/sign-exe.sh "$file" "$work/signed-$name" || fail "signing $name failed"
    pe_signed "$work/signed-$name" || fail "the signed $name carries no signature"
    osslsigncode verify -CAfile "$work/sign-cert.pem" -in "$work/signed-$name" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; fail "the signed $name does not verify"; }
    cp "$work/signed-$name" "$work/tampered-$name"
    printf 'X' | dd of="$work/tampered-$name" bs=1 seek=4096 conv=notrunc status=none
    if osslsigncode verify -CAfile "$work/sign-cert.pem" -in "$work/tampered-$name" >/dev/null 2>&1; then
        fail "a signed $name changed after signing still verifies"
    fi
done

echo "== the MSI"
if pe_signed "$msi"; then
    echo "the MSI is signed"
    osslsigncode verify -in "$msi" >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; fail "the signature of the MSI does not verify"; }
fi
msi_property() { msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }
product_code=$(msi_property ProductCode)
upgrade_code=$(msi_property UpgradeCode)
for pair in "ProductName=Orvane Config" "ProductVersion=$version" \
    "Manufacturer=the Orvane Config developers" "ARPPRODUCTICON=Orvane_Config.ico" \
    "UpgradeCode={6F1B7C1E-3A55-4C77-9D2E-1C0D5E0B8A41}"; do
    [[ $(msi_property "${pair%%=*}") == "${pair#*=}" ]] ||
        fail "the MSI's ${pair%%=*} is '$(msi_property "${pair%%=*}")', not '${pair#*=}'"
done
# Installed without administrator rights: the summary's word count says so (8: no elevation).
[[ $(( $(msiinfo suminfo "$msi" | sed -n 's/^Source: \([0-9]*\).*/\1/p') & 8 )) -ne 0 ]] ||
    fail "the MSI asks for administrator rights"
msiextract -C "$work/msi-files" "$msi" >/dev/null
for file in Orvane_Config.exe Orvane_Config.com README.txt LICENSE.txt; do
    found=$(find "$work/msi-files" -name "$file" -type f)
    [[ -n $found ]] && cmp -s "$found" "$work/files/$file" || fail "the MSI's $file is not the zip's"
done

echo "== the winget manifest"
manifest=$packages/winget
field() {  # field <file> <key>: the value of the first line "<indent><key>: value" (unquoted)
    sed -n "s/^[ -]*$2: *//p" "$manifest/$1" | head -n 1 | sed "s/^'\(.*\)'\$/\1/"
}
[[ $(ls "$manifest" | tr '\n' ' ') == "Orvane.OrvaneConfig.installer.yaml Orvane.OrvaneConfig.locale.en-US.yaml Orvane.OrvaneConfig.yaml " ]] ||
    fail "$manifest holds: $(ls "$manifest" | tr '\n' ' ')"
for file in Orvane.OrvaneConfig.yaml Orvane.OrvaneConfig.installer.yaml Orvane.OrvaneConfig.locale.en-US.yaml; do
    [[ $(field "$file" PackageIdentifier) == Orvane.OrvaneConfig ]] || fail "$file: PackageIdentifier"
    [[ $(field "$file" PackageVersion) == "$version" ]] || fail "$file: PackageVersion is not $version"
    grep -q '@[A-Z_]*@' "$manifest/$file" && fail "$file has a field not filled in"
done
installer=Orvane.OrvaneConfig.installer.yaml
locale=Orvane.OrvaneConfig.locale.en-US.yaml
msi_sha256=$(sha256sum "$msi" | cut -c1-64)
[[ $(field "$installer" InstallerSha256 | tr A-F a-f) == "$msi_sha256" ]] ||
    fail "$installer: InstallerSha256 is not the MSI's"
[[ $(field "$installer" ProductCode) == "$product_code" ]] || fail "$installer: ProductCode is not the MSI's"
[[ $(field "$installer" UpgradeCode) == "$upgrade_code" ]] || fail "$installer: UpgradeCode is not the MSI's"
[[ $(field "$installer" DisplayVersion) == "$version" ]] || fail "$installer: DisplayVersion"
[[ $(field "$installer" InstallerType) == msi && $(field "$installer" Scope) == user &&
    $(field "$installer" Architecture) == x64 ]] || fail "$installer: not a per-user x64 MSI"
[[ $(field "$installer" InstallerUrl) == https://*/"$(basename "$msi")" ]] ||
    fail "$installer: InstallerUrl does not name $(basename "$msi")"
[[ $(field "$installer" DisplayName) == "$(msi_property ProductName)" &&
    $(field "$installer" Publisher) == "$(msi_property Manufacturer)" &&
    $(field "$locale" Publisher) == "$(msi_property Manufacturer)" &&
    $(field "$locale" PackageName) == "$(msi_property ProductName)" ]] ||
    fail "the manifest's names and publisher are not the MSI's"
[[ $(field Orvane.OrvaneConfig.yaml DefaultLocale) == en-US && $(field "$locale" PackageLocale) == en-US ]] ||
    fail "the manifest's default locale is not en-US"

echo "== the MSI under Wine: install over an older version, run, uninstall"
wineboot -i >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
wineserver -w
wine_user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null </dev/null | tr -d '\r')
profile=$WINEPREFIX/drive_c/users/$wine_user
folder="$profile/AppData/Local/Programs/Orvane Config"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Orvane Config.lnk"
# The entries the installed programs list shows: one key per product, here or under HKLM.
entries() {
    for hive in HKCU HKLM; do
        wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s \
            2>/dev/null </dev/null | tr -d '\r' | grep -c '^ *DisplayName .*REG_SZ *Orvane Config$' || true
    done | awk '{ n += $1 } END { print n + 0 }'
}
entry_value() {  # entry_value <name>: of the product's entry
    for hive in HKCU HKLM; do
        wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" /v "$1" \
            2>/dev/null </dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
    done | head -n 1
}
msiexec() {  # msiexec <option> <msi>: quietly, and the status it ends with
    local status=0
    wine msiexec "$1" "$(winepath -w "$2")" /qn >"$work/msiexec.log" 2>&1 </dev/null || status=$?
    wineserver -w
    [[ $status -eq 0 ]] || { cat "$work/msiexec.log"; fail "msiexec $1 $(basename "$2") ended with $status"; }
}

# The previous version: the same files in an MSI of a lower version, so of another product code.
IFS=. read -r major minor patch <<<"$version"
if ((major > 0)); then older=$((major - 1)).$minor.$patch
elif ((minor > 0)); then older=0.$((minor - 1)).$patch
else older=0.0.$((patch - 1)); fi
SOURCE_DATE_EPOCH=$packed_at scripts/make-msi.sh "$work/files" "$older" \
    app/resources/orvane.ico "$website" "$work/older.msi" >/dev/null 2>"$work/wixl.log" ||
    { cat "$work/wixl.log"; fail "no MSI of version $older could be made"; }
msiexec /i "$work/older.msi"
[[ $(entries) == 1 ]] || fail "version $older installed shows $(entries) entries"
msiexec /i "$msi"
[[ $(entries) == 1 ]] || fail "the upgrade from $older left $(entries) entries among the installed programs"
[[ $(entry_value DisplayVersion) == "$version" ]] ||
    fail "after the upgrade the entry shows version '$(entry_value DisplayVersion)', not $version"
msiexec /i "$msi"
[[ $(entries) == 1 ]] || fail "installing $version twice shows $(entries) entries"

for file in Orvane_Config.exe Orvane_Config.com README.txt LICENSE.txt; do
    cmp -s "$folder/$file" "$work/files/$file" || fail "the installed $file is not the zip's"
done
[[ -f $shortcut ]] || fail "no Start menu entry \"Orvane Config\" ($shortcut)"
tr -d '\0' <"$shortcut" | grep -q 'Orvane Config\\Orvane_Config.exe' ||
    fail "the Start menu entry does not start the installed Orvane_Config.exe"
for pair in "DisplayName=Orvane Config" "Publisher=the Orvane Config developers"; do
    [[ $(entry_value "${pair%%=*}") == "${pair#*=}" ]] ||
        fail "the installed programs' entry shows ${pair%%=*} '$(entry_value "${pair%%=*}")'"
done
# The entry's icon: the product's registration names the icon the MSI carries.
icon=$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s /v ProductIcon 2>/dev/null </dev/null |
    tr -d '\r' | sed -n 's/^ *ProductIcon *REG_SZ *//p' | grep -F "$product_code" | head -n 1)
[[ -n $icon ]] && cmp -s "$(winepath -u "$icon")" app/resources/orvane.ico ||
    fail "the installed programs' entry has not the program's icon ($icon)"

windows_folder=$(winepath -w "$folder")
wine "$windows_folder\\Orvane_Config.com" --version >"$work/version.log" 2>&1 </dev/null ||
    { cat "$work/version.log"; fail "the installed Orvane_Config.com --version failed"; }
tr -d '\r' <"$work/version.log" | grep -qx "Orvane_Config $version" ||
    { cat "$work/version.log"; fail "the installed Orvane_Config.com --version does not print $version"; }

# The window from the installed folder, over saved accounts, and its USB Export.
wine reg add 'HKCU\Software\Orvane Config' /v UsbExportFolder /d 'C:\users\Public' /f >/dev/null 2>&1 </dev/null
wine "$(winepath -w "$windows_probe")" >"$work/probe.log" 2>&1 </dev/null ||
    { cat "$work/probe.log"; fail "the installed program did not start or export"; }
[[ -f "$folder/Orvane-USB/orvane.usb" ]] || fail "the export from the installed folder made no Orvane-USB there"
echo "a file of the user's" >"$folder/notes.txt"

echo "== the MSI under Wine: uninstall"
saved() {  # the saved accounts and the export place, and all the export and the user made
    for key in 'HKCU\Software\Orvane' 'HKCU\Software\Orvane Config'; do
        wine reg export "$key" "$(winepath -w "$work/key.reg")" /y >/dev/null 2>&1 </dev/null ||
            echo "no $key"
        tr -d '\0' <"$work/key.reg" 2>/dev/null  # UTF-16, for the grep below
        rm -f "$work/key.reg"
    done
    (cd "$folder" && find Orvane-USB notes.txt -type f -exec sha256sum {} + | sort)
}
saved >"$work/before"
grep -q '"Data"=hex' "$work/before" || fail "no saved accounts to keep (HKCU\\Software\\Orvane)"
msiexec /x "$msi"
for file in Orvane_Config.exe Orvane_Config.com README.txt LICENSE.txt; do
    [[ ! -e $folder/$file ]] || fail "uninstall left $file"
done
[[ ! -e $shortcut ]] || fail "uninstall left the Start menu entry"
[[ $(entries) == 0 ]] || fail "uninstall left $(entries) entries among the installed programs"
saved >"$work/after"
cmp -s "$work/before" "$work/after" ||
    { diff "$work/before" "$work/after"; fail "uninstall changed the saved accounts, Orvane-USB or the user's file"; }

echo "== packing again gives the same files"
export SOURCE_DATE_EPOCH=$packed_at
for package in "$deb" "$zip"; do
    if [[ $package == "$deb" ]]; then build=$linux_build; else build=$windows_build; fi
    if [[ $package == "$zip" ]] && pe_signed "$work/files/Orvane_Config.exe"; then
        echo "(the signed zip carries its signing time: its programs were compared unsigned above)"
        continue
    fi
    (cd "$build" && cpack -B "$work/again" >/dev/null)
    cmp "$package" "$work/again/$(basename "$package")" || fail "packing $package again differs"
done

echo "== the same sources built in another folder give the same packages"
# The tree's files (committed or not) in a folder of another name and path, built there from
# nothing by scripts/package.sh, without ccache, which would hand back this build's objects.
clone=$work/elsewhere/orvane-config-clone
mkdir -p "$clone"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do [[ ! -e $file ]] || cp --parents -- "$file" "$clone"; done
else  # an unpacked source archive
    tar --exclude=./build -cf - . | tar -xf - -C "$clone"
fi
started=$(date +%s)
(cd "$clone" && env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
    SOURCE_DATE_EPOCH="$SOURCE_DATE_EPOCH" scripts/package.sh >"$work/clone.log" 2>&1) ||
    { tail -n 40 "$work/clone.log"; fail "scripts/package.sh failed in $clone"; }
echo "(built in $(($(date +%s) - started)) s)"
for package in "$deb" "$zip" "$msi" "$debug_zip" "$manifest"/*.yaml; do
    again=$clone/$packages/${package#"$packages"/}
    if [[ $package != "$deb" && $package != "$debug_zip" ]] && pe_signed "$work/files/Orvane_Config.exe"; then
        continue  # signed here, unsigned there
    fi
    cmp "$package" "$again" || fail "$(basename "$package") built in $clone differs"
done
# The programs as built, before any signing.
for program in Orvane_Config.exe Orvane_Config.com; do
    cmp "$windows_build/packaging/release/$program" "$clone/build/package-windows/packaging/release/$program" ||
        fail "$program built in $clone differs"
done
echo "packages: all checks passed"
