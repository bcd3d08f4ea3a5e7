#!/usr/bin/env bash
# Draws docs/screenshots/qt-main.png and qt-dialog.png at 100%, and qt-main-200.png and
# qt-dialog-200.png at 200%: the Linux program, run offscreen against a throwaway store, with a
# few accounts added and the dialog open on one of them.
#   BUILD_DIR   build folder to use (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshots
build=${BUILD_DIR:-build/screenshots}
cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" --target orvane_qt_scenario -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p docs/screenshots
out=$PWD/docs/screenshots

add() {  # add <login> <password>: the driver's commands for one account
    printf '%s\n' "click cmdAdd" "type txtuser $1" "type txtpass $2" "type txtpass2 $2" "click Command2"
}
for scale in 100 200; do
    suffix=$([[ $scale == 100 ]] && echo "" || echo "-$scale")
    mapfile -t script < <(
        echo "box Ok"
        add "alice.smith" "secret1"
        add "Bob_Jones" "secret2"
        add "éclair.fan" "secret3"
        add "zed" "secret4"
        echo "select Bob_Jones"
        echo "shot frmMain $out/qt-main$suffix.png"
        echo "click cmdModify"
        echo "shot frmLogin $out/qt-dialog$suffix.png"
        echo "click Command1"
        echo "click cmdCancel"
    )
    store=$work/$scale
    mkdir -p "$store"
    ORVANE_USER_STORE=$store/user.sqlite3 ORVANE_MACHINE_STORE=$store/machine.sqlite3 \
        QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$(awk "BEGIN { print $scale / 100 }") \
        "$build/tests/qt/orvane_qt_scenario" "${script[@]}" >/dev/null
    # No time stamps, so an unchanged picture is an unchanged file.
    for shot in "$out/qt-main$suffix.png" "$out/qt-dialog$suffix.png"; do
        convert "$shot" -strip -define png:exclude-chunks=date,time "$shot"
    done
done
echo "wrote $out/qt-{main,dialog}.png and $out/qt-{main,dialog}-200.png"
