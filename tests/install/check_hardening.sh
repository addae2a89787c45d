#!/usr/bin/env bash
# Checks that the built files carry the marks of the hardened build, as a checksec-style report would:
#   a program or shared library: relocations made read-only after eager binding, a stack that cannot
#     execute, and for a program, position independence, stack canaries and, with --fortified, the
#     checked buffer functions;
#   static libraries of our own: most of their objects guard their stack with canaries, so that the
#     program's canaries are not only those of the system's prebuilt code.
# Says what is missing, and fails.
set -euo pipefail

fortified=false
if [ "${1:-}" = "--fortified" ]; then
    fortified=true
    shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--fortified] file..." >&2; exit 2; }

failures=0
missing() {
    echo "$1: $2" >&2
    failures=$((failures + 1))
}

check_elf() {
    local file=$1 header segments dynamic symbols
    header=$(readelf -hW "$file")
    segments=$(readelf -lW "$file")
    dynamic=$(readelf -dW "$file")
    symbols=$(readelf --dyn-syms -W "$file")

    grep -q 'GNU_RELRO' <<<"$segments" || missing "$file" "no read-only relocations (-z relro)"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || missing "$file" "not bound at load (-z now)"
    grep -E 'GNU_STACK' <<<"$segments" | grep -Eq ' RW  ' ||
        missing "$file" "the stack is executable or unmarked (-z noexecstack)"
    grep -q 'Type: *EXEC' <<<"$header" && missing "$file" "loaded at a fixed address (-pie)"
    # A program has an interpreter; a shared library has none and needs no canaries of its own.
    grep -q 'INTERP' <<<"$segments" || return 0
    grep -Eq '\(FLAGS_1\).*PIE' <<<"$dynamic" || missing "$file" "not marked position-independent (-pie)"
    grep -q '__stack_chk_fail' <<<"$symbols" || missing "$file" "no stack canaries (-fstack-protector-strong)"
    if $fortified && ! grep -Eq ' __[a-z0-9_]+_chk(@| |$)' <<<"$symbols"; then
        missing "$file" "no checked buffer functions (-D_FORTIFY_SOURCE)"
    fi
}

objects=0
guarded=0
for file in "$@"; do
    if [ ! -f "$file" ]; then
        missing "$file" "no such file"
    elif [[ $file == *.a ]]; then
        objects=$((objects + $(ar t "$file" | grep -c '\.o$')))
        guarded=$((guarded + $(nm -A "$file" 2>/dev/null | grep -c ' U __stack_chk_fail$' || true)))
    else
        check_elf "$file"
    fi
done
if [ "$objects" -gt 0 ] && [ $((2 * guarded)) -lt "$objects" ]; then
    missing "static libraries" "only $guarded of $objects objects have stack canaries (-fstack-protector-strong)"
fi
[ "$failures" -eq 0 ] || exit 1
echo "hardened: $*"
