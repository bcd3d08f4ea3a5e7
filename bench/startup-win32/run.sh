#!/usr/bin/env bash
# Measures the Win32 program's start-up under Wine in a throwaway prefix of its own.
#   bench/startup-win32/run.sh [build folder, default build/windows-bench] [rounds, default 20]
#                              [saved accounts..., default 3; the counts take turns, and above 3
#                               Delete, Add and Modify are timed too]
#   ORVANE_BENCH_DISPLAY=x11 runs on a virtual X display (Xvfb) instead of Wine's null driver.
#   ORVANE_BENCH_BUSY_CORE=1 keeps one core busy meanwhile (see below).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/windows-bench}
rounds=${2:-20}
accounts=("${@:3}")
[[ ${#accounts[@]} -gt 0 ]] || accounts=(3)

if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake --preset windows -B "$build" -DORVANE_BUILD_BENCHMARKS=ON -DORVANE_BUILD_TESTS=OFF \
        >/dev/null
fi
cmake --build "$build" --target startup_win32_bench -j"$(nproc)" >/dev/null
bench=$PWD/$(find "$build/bench/startup-win32" -name startup_win32_bench.exe | head -n 1)

work=$(mktemp -d /tmp/orvane-bench.XXXXXX)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
# On a virtual machine, waking an idle core costs far more than on bare hardware: on the 2-core
# machine of docs/performance-startup.md a quiet run loses 30 to 50 us for each round trip
# between a Wine program and the Wine server, of which a start makes some 2,000. Its runs measure
# how often a start waits more than what it does, and spread widely. With
# ORVANE_BENCH_BUSY_CORE=1 a process of the lowest priority spins meanwhile, so that no core
# sits idle; it runs only when nothing else wants the core.
if [[ ${ORVANE_BENCH_BUSY_CORE:-} == 1 ]]; then
    nice -n 19 bash -c 'while :; do :; done' &
    busy_core=$!
    trap 'kill "$busy_core" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fi

cat >"$work/run.sh" <<'RUN'
#!/usr/bin/env bash
set -euo pipefail
wineboot -i >/dev/null 2>&1 </dev/null
wineserver -w
if [[ -z ${DISPLAY:-} ]]; then
    wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
else
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1 </dev/null
fi
wineserver -w
wine wineboot >/dev/null 2>&1 </dev/null   # Wine's services up before the first measurement
wine "$@"
RUN
chmod +x "$work/run.sh"

echo "wine $(wine --version 2>/dev/null | sed 's/^wine-//'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
     "display: ${ORVANE_BENCH_DISPLAY:-null}${busy_core:+, one core kept busy}"
if [[ ${ORVANE_BENCH_DISPLAY:-null} == x11 ]]; then
    xvfb-run -a -s "-screen 0 1024x768x24" "$work/run.sh" "$bench" "$rounds" "${accounts[@]}"
else
    env -u DISPLAY "$work/run.sh" "$bench" "$rounds" "${accounts[@]}"
fi
echo "load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
