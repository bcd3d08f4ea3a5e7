#!/bin/bash
# The whole export on Linux for n accounts, each with a small profile, against `cp -r` of the
# same files plus the export's three pauses of 500 ms, in the same run.
# Usage: bench/export-copy/run-accounts.sh <build-folder> [rounds, default 5] [account counts,
# default "1000 10000"]. Needs about 600 MB free under /tmp for 10,000 accounts.
set -euo pipefail

build=${1:?usage: run-accounts.sh <build-folder> [rounds] [counts]}
rounds=${2:-5}
counts=${3:-"1000 10000"}
bench="$build/bench/export-copy/export_copy_bench"
[ -x "$bench" ] || { echo "build $bench first (--target export_copy_bench)" >&2; exit 1; }
work=$(mktemp -d /tmp/orvane-export-accounts.XXXXXX)
trap 'rm -rf "$work"' EXIT

TIMEFORMAT='%R %U %S'
measure() { { time "$@" >/dev/null; } 2>&1; }
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
yardstick() {
    mkdir "$1/target"
    cp -r "$1/appdata/Skype/." "$1/target/"
    cp "$1/program/Orvane.exe" "$1/program/Skype.exe" "$1/target/"
}

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); medians of $rounds rounds"
for n in $counts; do
    tree="$work/$n"
    "$bench" accounts "$tree" "$n"
    declare -a ex_wall=() ex_cpu=() cp_wall=() cp_cpu=()
    for ((i = 1; i <= rounds; i++)); do
        rm -rf "$tree/program/Orvane-USB" "$tree/target"
        sync
        read -r wall user sys < <(measure "$bench" export "$tree" "$n")
        ex_wall+=("$wall")
        ex_cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')")
        # Every profile arrived whole.
        diff -r -x shared.xml "$tree/appdata/Skype" "$tree/program/Orvane-USB" | grep -v '^Only in .*Orvane-USB: ' \
            && { echo "export differs" >&2; exit 1; }
        sync
        read -r wall user sys < <(measure yardstick "$tree")
        cp_wall+=("$wall")
        cp_cpu+=("$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')")
    done
    ew=$(median "${ex_wall[@]}"); ec=$(median "${ex_cpu[@]}")
    cw=$(median "${cp_wall[@]}"); cc=$(median "${cp_cpu[@]}")
    awk -v n="$n" -v ew="$ew" -v ec="$ec" -v cw="$cw" -v cc="$cc" 'BEGIN {
        printf "%6d accounts: export wall %.3f s (cpu %.3f s), without the pauses %.3f s = %.1f us per account;\n",
               n, ew, ec, ew - 1.5, (ew - 1.5) / n * 1e6
        printf "                cp -r wall %.3f s (cpu %.3f s), plus the pauses %.3f s; export / (cp -r + pauses) %.2f\n",
               cw, cc, cw + 1.5, ew / (cw + 1.5)
        printf "                without the pauses, export / cp -r: wall %.2f, cpu %.2f\n",
               (ew - 1.5) / cw, ec / cc }'
    rm -rf "$tree"
done
