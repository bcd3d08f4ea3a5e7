#!/usr/bin/env bash
# Prints the time stamp the packages give their files: SOURCE_DATE_EPOCH when it is set, else the
# last commit's date, else (an unpacked source archive) midnight UTC of the newest release in
# CHANGELOG.md.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -n ${SOURCE_DATE_EPOCH:-} ]]; then
    echo "$SOURCE_DATE_EPOCH"
elif git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git log -1 --format=%ct
else
    release=$(sed -n 's/^## [0-9][^ ]* (\([0-9-]*\))$/\1/p' CHANGELOG.md | head -n 1)
    date -u -d "$release" +%s
fi
