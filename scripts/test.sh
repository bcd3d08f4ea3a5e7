#!/usr/bin/env bash
# Builds everything and runs every test: native, under the sanitizers, the Windows build under
# Wine, the release packages, and the fuzzers for a bounded time. Exits non-zero on the first
# failure.
#   ORVANE_FUZZ_SECONDS   seconds per fuzz target (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all

jobs=$(nproc)
total_passed=0
total_skipped=0
count_results() {  # adds up a ctest log: "... out of M", less the tests it lists as skipped
    local line out_of skipped
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
    out_of=${line##* out of }
    skipped=$(grep -c '(Skipped)$' "$1" || true)
    total_passed=$((total_passed + out_of - skipped))
    total_skipped=$((total_skipped + skipped))
}

build() {  # build <preset> [extra cmake args...]
    local preset=$1; shift
    echo "== configure and build: $preset"
    cmake --preset "$preset" -DORVANE_WARNINGS_AS_ERRORS=ON "$@" >/dev/null
    cmake --build --preset "$preset" -j"$jobs" >"build/$preset.build.log" 2>&1 ||
        { tail -n 60 "build/$preset.build.log"; exit 1; }
}

run_ctest() {  # run_ctest <preset>
    echo "== test: $1"
    ctest --preset "$1" -j"$jobs" --timeout 600 2>&1 | tee "build/$1.test.log"
    [[ ${PIPESTATUS[0]} -eq 0 ]] || exit 1
    count_results "build/$1.test.log"
}

mkdir -p build

echo "== format"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
fi

build linux
run_ctest linux

build sanitize
run_ctest sanitize

build windows
# Fresh throwaway Wine prefixes for every run (one more per display scale the scale tests try);
# their servers go with them.
rm -rf build/windows/wineprefix build/windows/wineprefix-dpi* build/windows/wineprefix*.lock \
    build/windows/wine-restarts.log
trap 'for prefix in "$PWD"/build/windows/wineprefix "$PWD"/build/windows/wineprefix-dpi*; do
          [[ -d $prefix ]] && WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
      done' EXIT
# Set the prefix up once, before tests start in parallel and under load.
build/windows/wine-run.sh cmd.exe /c exit >/dev/null 2>&1 </dev/null
run_ctest windows
if [[ -s build/windows/wine-restarts.log ]]; then
    echo "== Wine starts that printed nothing and were made again"
    cat build/windows/wine-restarts.log
fi

# The release packages as the README makes and checks them: built in folders of their own, and
# again from nothing in another folder to compare.
scripts/package.sh
echo "== check packages"
scripts/check-packages.sh

build fuzz
echo "== fuzz"
fuzz/run-fuzzers.sh build/fuzz "${ORVANE_FUZZ_SECONDS:-60}"

echo "total: $total_passed passed, 0 failed, $total_skipped skipped"
