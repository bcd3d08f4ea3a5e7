#!/usr/bin/env bash
# Draws docs/screenshots/qt-main.png and qt-dialog.png: the Linux program, run offscreen against
# a throwaway store, with a few accounts added and the dialog open on one of them.
#   BUILD_DIR   build folder to use (default build/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh screenshots
build=${BUILD_DIR:-build/screenshots}
cmake --preset linux -B "$build" >/dev/null
cmake --build "$build" --target orvane_qt_scenario -j2 >/dev/null

store=$(mktemp -d)
trap 'rm -rf "$store"' EXIT
mkdir -p docs/screenshots
out=$PWD/docs/screenshots

add() {  # add <login> <password>: the driver's commands for one account
    printf '%s\n' "click cmdAdd" "type txtuser $1" "type txtpass $2" "type txtpass2 $2" "click Command2"
}
mapfile -t script < <(
    echo "box Ok"
    add "alice.smith" "secret1"
    add "Bob_Jones" "secret2"
    add "éclair.fan" "secret3"
    add "zed" "secret4"
    echo "select Bob_Jones"
    echo "shot frmMain $out/qt-main.png"
    echo "click cmdModify"
    echo "shot frmLogin $out/qt-dialog.png"
    echo "click Command1"
    echo "click cmdCancel"
)
ORVANE_USER_STORE=$store/user.sqlite3 ORVANE_MACHINE_STORE=$store/machine.sqlite3 \
    QT_QPA_PLATFORM=offscreen "$build/tests/qt/orvane_qt_scenario" "${script[@]}" >/dev/null
echo "wrote $out/qt-main.png and $out/qt-dialog.png"
