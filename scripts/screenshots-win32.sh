#!/usr/bin/env bash
# Takes docs/screenshots/win32-main.png and win32-dialog.png at 100%, and win32-main-200.png and
# win32-dialog-200.png at 200%, from the Win32 build, running under Wine on a virtual X display
# (Xvfb) in a throwaway Wine prefix of its own for each scale.
#   scripts/screenshots-win32.sh [build folder, default build/windows]
# Installs what it needs (xvfb-run, wine, ImageMagick, Wine's fonts) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshots
build=${1:-build/windows}
out=docs/screenshots

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset windows -B "$build" >/dev/null
fi
cmake --build "$build" --target Orvane_Config win32_screenshot_helper -j"$(nproc)" >/dev/null
helper=$(find "$build/tests/win32" -name win32_screenshot_helper.exe | head -n 1)

work=$(mktemp -d /tmp/orvane-shots.XXXXXX)
# The build tree's own prefix runs with Wine's null display driver; pictures need X11.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'for prefix in "$work"/prefix-*; do WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; done
      rm -rf "$work"' EXIT

cat >"$work/shoot.sh" <<'SHOOT'
#!/usr/bin/env bash
# Runs inside xvfb-run: DISPLAY is the virtual screen.
set -euo pipefail
work=$1 helper=$2 out=$3 dpi=$4 suffix=$5
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
# The display scale, read by each program as it starts.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >/dev/null 2>&1 </dev/null
# Debian's Wine does not find its own fonts (package fonts-wine) by itself: without Tahoma the
# dialogs fall back to a wider font, and without Marlett the caption buttons lose their glyphs.
fonts=/usr/share/wine/fonts
if [[ -f $fonts/tahoma.ttf ]]; then
    cp "$fonts"/tahoma*.ttf "$fonts"/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
else
    echo "warning: $fonts/tahoma.ttf missing (install fonts-wine); pictures use another font" >&2
fi
# No window manager runs on this display, so Wine draws the title bars and frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 </dev/null
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 </dev/null
wineserver -w
wine wineboot >/dev/null 2>&1 </dev/null

wine "$helper" "$work" >"$work/helper.log" 2>&1 </dev/null &
helper_pid=$!
for state in main dialog; do
    for _ in $(seq 600); do
        [[ -f "$work/$state.rect" ]] && break
        kill -0 "$helper_pid" 2>/dev/null || { cat "$work/helper.log"; exit 1; }
        sleep 0.1
    done
    [[ -f "$work/$state.rect" ]] || { echo "no $state window" >&2; exit 1; }
    read -r left top width height <"$work/$state.rect"
    sleep 1  # let the window finish painting
    import -window root "$work/$state-screen.png"
    convert "$work/$state-screen.png" -crop "${width}x${height}+${left}+${top}" +repage \
        -strip -define png:exclude-chunks=date,time "$out/win32-$state$suffix.png"
    touch "$work/$state.done"
done
wait "$helper_pid"
SHOOT
chmod +x "$work/shoot.sh"

mkdir -p "$out"
for dpi in 96 192; do
    suffix=$([[ $dpi == 96 ]] && echo "" || echo "-$((dpi * 100 / 96))")
    mkdir -p "$work/$dpi"
    WINEPREFIX="$work/prefix-$dpi" xvfb-run -a -s "-screen 0 1600x1200x24 -dpi $dpi" \
        "$work/shoot.sh" "$work/$dpi" "$PWD/$helper" "$PWD/$out" "$dpi" "$suffix"
done
echo "wrote $out/win32-{main,dialog}.png and $out/win32-{main,dialog}-200.png"
