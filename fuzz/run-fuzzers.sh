#!/usr/bin/env bash
# Runs each libFuzzer target of a fuzz-preset build for a bounded time, starting from the seeds
# made at build time. Exits non-zero on any crash, leak, timeout or sanitizer report.
# Usage: fuzz/run-fuzzers.sh <build-dir> [seconds per target, default 60]
set -u

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 <build-dir> [seconds per target, default 60]" >&2
    exit 2
fi
build=$1
seconds=${2:-60}
fuzz_dir="$build/fuzz"
targets="fuzz_decrypt_text fuzz_bytes_to_text"

for target in $targets; do
    if [ ! -x "$fuzz_dir/$target" ] || [ ! -d "$fuzz_dir/seeds/$target" ]; then
        echo "$fuzz_dir/$target or its seeds are missing: build the fuzz preset first" >&2
        echo "  (cmake --preset fuzz -B $build && cmake --build $build -j2)" >&2
        exit 2
    fi
done

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=0
for target in $targets; do
    corpus="$fuzz_dir/corpus/$target"     # grows across runs; seeds stay as built
    artifacts="$fuzz_dir/artifacts/$target"
    log="$fuzz_dir/$target.log"
    mkdir -p "$corpus" "$artifacts"
    echo "== $target: $seconds s (log: $log)"
    "$fuzz_dir/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -max_len=8192 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$fuzz_dir/seeds/$target" >"$log" 2>&1
    status=$?
    # A report can be printed without a non-zero exit (a recoverable check), so read the log too.
    if [ $status -ne 0 ] || grep -Eq 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
        echo "!! $target failed (exit $status); last lines of its log:" >&2
        tail -n 40 "$log" >&2
        ls "$artifacts" >&2
        failed=1
    else
        grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$log" | sed 's/^/   /'
        grep -E '#[0-9]+ +DONE' "$log" | tail -n 1 | sed 's/^/   /'
    fi
done
exit $failed
