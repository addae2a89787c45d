#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user gets there: the program, which starts
# headless and ends cleanly with the build and source trees out of sight, loading its HTTP module from the
# prefix for a web request and mapping nothing of the window toolkit; Hushwell, which another program
# compiles and links against from its installed header; and a valid desktop entry, with its icon, that
# opens sip: links in the phone.
# Usage: install_test.sh build-folder source-folder c-compiler version bindir libdir includedir datadir
# RINGWELL_CFLAGS holds what a program that links the build's Hushwell needs, such as a sanitizer.
set -euo pipefail
[ $# -eq 8 ] || { echo "usage: $0 build source cc version bindir libdir includedir datadir" >&2; exit 2; }
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cc=$3
version=$4
bindir=$5
libdir=$6
includedir=$7
datadir=$8

work=$(mktemp -d)
phone=
cleanup() {
    [ -z "$phone" ] || kill -KILL "$phone" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
prefix=$work/prefix
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "the install"; }

program=$prefix/$bindir/ringwell
modules=$prefix/$libdir/ringwell
for file in "$program" "$modules/ringwell-window.so" "$modules/ringwell-http.so" "$prefix/$libdir/libhushwell.so" "$prefix/$includedir/hushwell.h" \
    "$prefix/$datadir/applications/ringwell.desktop" "$prefix/$datadir/icons/hicolor/scalable/apps/ringwell.svg"; do
    [ -f "$file" ] || fail "$file was not installed"
done
[ -x "$program" ] || fail "$program is not executable"

# The installed program finds Hushwell in its own prefix, never in the build tree.
readelf -dW "$program" | grep -q "$build" && fail "the installed program still refers to $build"
loaded=$(ldd "$program" | sed -n 's/^[[:space:]]*libhushwell\.so => \([^ ]*\) .*/\1/p')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$prefix/$libdir/libhushwell.so")" ] ||
    fail "the installed program does not load the installed Hushwell: ${loaded:-not found}"

# The window toolkit and the HTTP library come with the modules, never with the program itself.
needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
linked=$(grep -E '^lib(Qt|curl|ssl|crypto|icu|GL|X11|xcb)' <<<"$needed" || true)
[ -z "$linked" ] || fail "the program links what only its modules need: $(echo $linked)"

# Another program builds against the installed header and library alone.
read -ra cflags <<<"${RINGWELL_CFLAGS:-}"
"$cc" -std=c99 -Wall -Werror "${cflags[@]}" -I"$prefix/$includedir" "$(dirname "$0")/uses_hushwell.c" -L"$prefix/$libdir" \
    -lhushwell -Wl,-rpath,"$prefix/$libdir" -o "$work/uses_hushwell" || fail "building against the installed Hushwell"
"$work/uses_hushwell" "$version" || fail "a program using the installed Hushwell ended with $?"

# The desktop entry is valid, starts the installed program by name with the link, and takes sip: links.
desktop=$prefix/$datadir/applications/ringwell.desktop
desktop-file-validate "$desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=ringwell %u' "$desktop" || fail "the desktop entry does not start ringwell with the link"
grep -Eqx 'MimeType=(.*;)?x-scheme-handler/sip;' "$desktop" || fail "the desktop entry does not take sip: links"
grep -qx 'Icon=ringwell' "$desktop" || fail "the desktop entry does not name the installed icon"

# A headless run in a mount namespace where the build and source trees are empty folders, and a network
# namespace of its own. Root needs no user namespace for them.
# The user's settings name a backup text on the web, which makes the start ask for it: in a network
# namespace of its own the request fails at once, but only once the HTTP module is loaded.
mkdir -p -m 0700 "$work/home" "$work/home/ringwell"
printf '[message_window_settings]\nBackupCheckForMessagesURL=http://127.0.0.1:9/backup.txt\n' \
    >"$work/home/ringwell/Tessel.ini"
# A sanitizer's suppressions, kept in the source tree, come along as copies.
for variable in ASAN_OPTIONS LSAN_OPTIONS TSAN_OPTIONS UBSAN_OPTIONS; do
    value=${!variable:-}
    if [[ $value =~ suppressions=([^:]+) ]]; then
        file=${BASH_REMATCH[1]}
        cp "$file" "$work/$variable.supp"
        export "$variable=${value/suppressions=$file/suppressions=$work/$variable.supp}"
    fi
done
namespaces=(-m -n)
[ "$(id -u)" -eq 0 ] || namespaces=(-r -m -n)
cd "$work"
env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME="$work/home" \
    unshare "${namespaces[@]}" sh -c 'mount -t tmpfs hidden "$1" && mount -t tmpfs hidden "$2" && exec "$3" -headless' \
    sh "$build" "$source" "$program" 2>"$work/phone.log" &
phone=$!
ready="Audio/Codec Manager Thread ID: "
for _ in $(seq 600); do
    grep -q "$ready" "$work/phone.log" && break
    kill -0 "$phone" 2>/dev/null || break
    sleep 0.1
done
grep -q "$ready" "$work/phone.log" || { cat "$work/phone.log" >&2; fail "the installed program did not start"; }
maps=$(cat "/proc/$phone/maps")
grep -qF "$modules/ringwell-http.so" <<<"$maps" || fail "the installed program did not load its HTTP module from $modules"
mapped=$(grep -oE '/[^ ]*/lib(Qt|icu|GL|X11|xcb)[^ /]*$' <<<"$maps" | sort -u || true)
[ -z "$mapped" ] || fail "the headless program mapped the window toolkit's libraries: $(echo $mapped)"
kill -TERM "$phone"
for _ in $(seq 300); do
    kill -0 "$phone" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$phone" 2>/dev/null && { cat "$work/phone.log" >&2; fail "the installed program did not end on SIGTERM"; }
status=0
wait "$phone" || status=$?
phone=
[ "$status" -eq 0 ] || { cat "$work/phone.log" >&2; fail "the installed program ended with $status"; }
tail -n 3 "$work/phone.log"
echo "installed into a fresh prefix; the program ran headless without the build tree"
