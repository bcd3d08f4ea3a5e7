#!/bin/bash
# Start-up time of orvane-config beside bare Qt windows, on a real X server (Xvfb) and on Qt's
# offscreen platform. Usage: bench/qt/run.sh <build-folder> [runs per window kind, default 30]
# [account counts, default 5]. The build folder must be configured with benchmarks on (the linux
# preset is).
set -euo pipefail

build=${1:?usage: run.sh <build-folder> [runs]}
runs=${2:-30}
counts=("${@:3}")
cmake --build "$build" --target qt_startup_bench -j2 >/dev/null
bench="$build/bench/qt/qt_startup_bench"

echo "## X11 (Xvfb, 1280x1024x24)"
env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$runs" "${counts[@]}"
echo
echo "## offscreen"
QT_QPA_PLATFORM=offscreen "$bench" "$runs" "${counts[@]}"
