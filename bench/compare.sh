#!/usr/bin/env bash
# Times CRijndael's EncryptData and DecryptData on 1 MiB beside libmcrypt's rijndael-256 (ECB)
# on the same bytes, and prints the ratios (libmcrypt time / ours: above 1.0, ours is faster).
# Usage: bench/compare.sh <linux-build-dir> [repetitions, default 5] [minimum ratio to require]
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: $0 <linux-build-dir> [repetitions, default 5] [minimum ratio]" >&2
    exit 2
fi
bench="$1/bench/crypto_bench"
repetitions=${2:-5}
minimum=${3:-}
if [ ! -x "$bench" ]; then
    echo "$bench is missing: cmake --preset linux -B $1 && cmake --build $1 --target crypto_bench" >&2
    exit 2
fi

output=$("$bench" --benchmark_filter='1MiB' --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only=true)
echo "$output"

if [ -n "$minimum" ]; then
    # Each ratio line reads "... CPU): median X[, best Y]".
    echo "$output" | awk -v min="$minimum" '
        /ratio / { n++; v = $0; sub(/.*median /, "", v); sub(/,.*/, "", v);
                    if (v + 0 < min + 0) { print "below " min ": " $0 > "/dev/stderr"; bad = 1 } }
        END { exit (n == 2 && !bad) ? 0 : 1 }'
fi
