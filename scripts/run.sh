#!/usr/bin/env bash
# Builds the Linux program (Qt 6, SQLite store) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake --preset linux -B build/app -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/app --target orvane-config -j"$(nproc)"
exec build/app/app/qt/orvane-config "$@"
