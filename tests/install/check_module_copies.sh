#!/usr/bin/env bash
# Checks that the window module builds no global at load time that the program builds too. The module
# carries copies of library objects that the program also holds; the program's symbols win, so a copy's
# initialiser, run when the module loads, would build the program's global a second time over the first.
# Usage: check_module_copies.sh program module
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 program module" >&2; exit 2; }
initialisers() { nm "$1" | awk '$3 ~ /^_GLOBAL__sub_I/ {print $3}' | sort -u; }
twice=$(comm -12 <(initialisers "$1") <(initialisers "$2"))
if [ -n "$twice" ]; then
    echo "the module would build these globals of the program again when it loads:" >&2
    echo "$twice" >&2
    exit 1
fi
echo "the module builds none of the program's globals"
