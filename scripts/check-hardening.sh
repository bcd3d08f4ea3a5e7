#!/usr/bin/env bash
# Checks that a built program has the exploit mitigations cmake/Hardening.cmake asks for, and
# names each one it lacks. scripts/check-packages.sh runs it on the packaged files.
#   scripts/check-hardening.sh linux <ELF program> <compile_commands.json>
#   scripts/check-hardening.sh windows <exe> <compile_commands.json> [<exe's .debug file>]
# A stripped exe is given with the .debug file that holds its symbols (the release's debug zip).
# The compile commands are those of the build the program came from: _FORTIFY_SOURCE leaves a
# mark in a binary only where a call's buffer size is known, and this program has no such call
# (its reads go into buffers sized at run time), so a fortified and an unfortified build make
# the same calls; the flag is checked where it is given instead.
set -euo pipefail
kind=${1:-}
program=${2:-}
commands=${3:-}
symbols_from=${4:-$program}
if [[ $kind != linux && $kind != windows ]] || [[ ! -f $program ]] || [[ ! -f $commands ]]; then
    echo "usage: $0 linux|windows <program> <compile_commands.json>" >&2
    exit 2
fi
work=$(mktemp -d /tmp/orvane-hardening.XXXXXX)
trap 'rm -rf "$work"' EXIT
missing=()

# Every compile in the build (the program's, and the tests' and benchmarks' built beside it) names
# _FORTIFY_SOURCE at level 2 or above, and the stack protector.
check_compile_flags() {
    # CMake writes each entry's "command" on one line; the last -D_FORTIFY_SOURCE counts.
    local unflagged
    unflagged=$(awk '/"command":/ {
                         n++; level = 0; line = $0
                         while (match(line, /-D_FORTIFY_SOURCE=[0-9]+/)) {
                             level = substr(line, RSTART + 18, RLENGTH - 18) + 0
                             line = substr(line, RSTART + RLENGTH) }
                         if (level < 2 || $0 !~ /-fstack-protector-strong/) {
                             bad++; sub(/.* -c /, ""); sub(/",?$/, ""); print "  " $0 > "/dev/stderr" } }
                     END { print (n == 0) ? "all (no compile commands)" : bad + 0 }' "$commands")
    [[ $unflagged == 0 ]] ||
        missing+=("_FORTIFY_SOURCE=2 and -fstack-protector-strong when compiling: $unflagged of the build's sources lack them (listed above)")
}

check_linux() {
    # PIE, stack protector, read-only relocations, immediate binding (its CET and fortify tests
    # are done here instead: the first misreads binaries linked with crt files that carry no CET
    # note, the second see above).
    local report
    report=$(hardening-check --nocfprotection --nofortify "$program" || true)
    while IFS= read -r line; do
        missing+=("${line%%:*} (hardening-check: ${line#*: })")
    done < <(grep -E '^ [^:]+: no' <<<"$report" | grep -v '(ignored)$' | sed 's/^ //' || true)

    # A stack that cannot be executed: the GNU_STACK header without E.
    readelf -lW "$program" | grep -qE '^ +GNU_STACK +.* RW +0x' ||
        missing+=("non-executable stack (-z noexecstack): $(readelf -lW "$program" | grep GNU_STACK || echo 'no GNU_STACK header')")

    # CET branch markers (-fcf-protection): endbr64 where main starts and at every code address
    # the program stores (virtual functions, callbacks, constructors), which are the places an
    # indirect branch may land. main is the address _start hands to __libc_start_main in rdi.
    local entry text_start text_size main
    objdump -d --no-show-raw-insn "$program" >"$work/code"
    entry=$(readelf -hW "$program" | awk '/Entry point address/ {print $4}')
    main=$(awk -v entry="$(printf '%x' "$entry")" '
        $1 == entry ":" { found = 1 }
        found && /lea +.*\(%rip\),%rdi/ { sub(/.*# /, ""); print $1; exit }
        found && /mov +\$0x[0-9a-f]+,%rdi/ { sub(/.*\$0x/, ""); sub(/,.*/, ""); print; exit }
        found && /call/ { exit }' "$work/code")
    if [[ -z $main ]]; then
        missing+=("CET (-fcf-protection): main not found from the entry point $entry")
    elif ! awk -v at="$main:" '$1 == at { marked = ($2 == "endbr64"); exit }
                               END { exit !marked }' "$work/code"; then
        missing+=("CET (-fcf-protection): main (0x$main) does not start with endbr64")
    fi
    read -r text_start text_size < <(readelf -SW "$program" | awk '$2 == ".text" {print $4, $6}')
    local start=$((16#$text_start)) end=$((16#$text_start + 16#$text_size)) type value
    while read -r _ _ type value _; do
        [[ $type == R_X86_64_RELATIVE ]] || continue
        value=$((16#$value))
        if ((value >= start && value < end)); then printf '%x:\n' "$value"; fi
    done < <(readelf -rW "$program") | sort -u >"$work/targets"
    local targets without
    targets=$(wc -l <"$work/targets")
    without=$(awk 'NR == FNR { want[$1] = 1; next }
                   ($1 in want) { if ($2 != "endbr64") bad++; delete want[$1] }
                   END { for (at in want) bad++; print bad + 0 }' "$work/targets" "$work/code")
    if ((targets < 10)); then
        missing+=("CET (-fcf-protection): only $targets stored code addresses to look at")
    elif ((without > 0)); then
        missing+=("CET (-fcf-protection): $without of $targets stored code addresses do not start with endbr64")
    fi
}

check_windows() {
    local headers flag
    headers=$(x86_64-w64-mingw32-objdump -p "$program")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$headers" | grep -qw "$flag" ||
            missing+=("$flag in the PE header's DllCharacteristics")
    done
    # ASLR needs the relocations to move the image.
    x86_64-w64-mingw32-objdump -h "$program" | grep -q ' \.reloc ' ||
        missing+=("DYNAMIC_BASE: the exe has no .reloc section to be moved with")
    # The stack protector: __stack_chk_fail linked in from libssp.a and called by the code, or
    # imported; never from a libssp DLL, which would have to ship beside the exe.
    if grep -qi 'DLL Name: libssp' <<<"$headers"; then
        missing+=("a stack protector without a DLL (the exe imports libssp's DLL)")
    fi
    local calls=0
    x86_64-w64-mingw32-nm "$symbols_from" >"$work/symbols" 2>/dev/null || true
    local at
    at=$(awk '$2 == "T" && $3 == "__stack_chk_fail" { print $1 }' "$work/symbols")
    if [[ -n $at ]]; then
        # Called by address, named where the exe has its own symbols and bare where stripped.
        x86_64-w64-mingw32-objdump -d "$program" >"$work/code"
        calls=$(grep -cE "call +(0x)?0*${at#"${at%%[1-9a-f]*}"}( <__stack_chk_fail>)?\$" "$work/code" || true)
    elif grep -qE '^\s+[0-9a-f]+\s+[0-9]+\s+__stack_chk_fail$' <<<"$headers"; then
        calls=imported
    fi
    if [[ $calls != imported ]] && ((calls == 0)); then
        if [[ ! -s $work/symbols ]]; then
            # The zip's exe keeps its symbol table; without it the protector cannot be told.
            missing+=("the stack protector (-fstack-protector-strong): cannot be seen, the exe has no symbol table (stripped)")
        else
            missing+=("the stack protector (-fstack-protector-strong): no call of __stack_chk_fail linked or imported")
        fi
    fi
}

check_compile_flags
"check_$kind"
if ((${#missing[@]} > 0)); then
    echo "$program lacks:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi
echo "$program: hardened ($kind)"
