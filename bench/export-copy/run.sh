#!/bin/bash
# The export's profile copy on Linux against `cp -r`, on one generated tree of about 200 MB,
# in the same run, without the export's pauses.
# Usage: bench/export-copy/run.sh <build-folder> [rounds] [work-folder]
# The work folder (default: a new one under /tmp) needs about 450 MB free.
set -euo pipefail

build=${1:?usage: run.sh <build-folder> [rounds] [work-folder]}
rounds=${2:-7}
bench="$build/bench/export-copy/export_copy_bench"
[ -x "$bench" ] || { echo "build $bench first (--target export_copy_bench)" >&2; exit 1; }

if [ -n "${3:-}" ]; then
    work=$3
    mkdir -p "$work"
    trap 'rm -rf "$work/profile" "$work/target"' EXIT
else
    work=$(mktemp -d /tmp/orvane-export-copy.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/target"

"$bench" generate "$work/profile"
bytes=$(du -sb "$work/profile" | cut -f1)

# Wall-clock, user and system seconds of one command, measured the same way for both.
TIMEFORMAT='%R %U %S'
measure() { { time "$@" >/dev/null; } 2>&1; }

declare -a ours_wall ours_cpu cp_wall cp_cpu
for ((i = 1; i <= rounds; i++)); do
    # Alternate which goes first; each starts from an empty, written-back target.
    order=(ours cp)
    ((i % 2 == 0)) && order=(cp ours)
    for who in "${order[@]}"; do
        rm -rf "$work/target/profile"
        sync
        if [ "$who" = ours ]; then
            read -r wall user sys < <(measure "$bench" copy "$work/profile" "$work/target")
        else
            read -r wall user sys < <(measure cp -r "$work/profile" "$work/target/")
        fi
        diff -r "$work/profile" "$work/target/profile" >/dev/null || { echo "copy differs" >&2; exit 1; }
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
        if [ "$who" = ours ]; then ours_wall+=("$wall"); ours_cpu+=("$cpu"); else cp_wall+=("$wall"); cp_cpu+=("$cpu"); fi
        printf 'round %d %-4s wall %ss cpu %ss\n' "$i" "$who" "$wall" "$cpu"
    done
done

median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
rate() { awk -v b="$bytes" -v t="$1" 'BEGIN { printf "%.0f", b / 1e6 / t }'; }
ow=$(median "${ours_wall[@]}"); oc=$(median "${ours_cpu[@]}")
cw=$(median "${cp_wall[@]}"); cc=$(median "${cp_cpu[@]}")
echo "tree: $bytes bytes in 10004 files; medians of $rounds rounds"
echo "export copy: wall ${ow}s ($(rate "$ow") MB/s), cpu ${oc}s"
echo "cp -r:       wall ${cw}s ($(rate "$cw") MB/s), cpu ${cc}s"
awk -v o="$ow" -v c="$cw" -v oc="$oc" -v cc="$cc" \
    'BEGIN { printf "export copy / cp -r: wall %.2f, cpu %.2f\n", o / c, oc / cc }'
