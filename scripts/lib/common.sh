# Shared by scripts/run, scripts/test and scripts/bench: find the tree, install what is missing, build.
set -euo pipefail

RINGWELL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
packages_arrived=

# Lists the packages of the named groups in scripts/packages.txt.
packages_of() {
    local wanted=" $* "
    awk -v wanted="$wanted" '
        /^[[:space:]]*(#|$)/ { next }
        /^\[/ { group = substr($0, 2, length($0) - 2); next }
        index(wanted, " " group " ") { print $1 }
    ' "$RINGWELL_ROOT/scripts/packages.txt"
}

# Installs the packages of the named groups that are missing; sudo is used only for that.
ensure_packages() {
    local missing=()
    local package
    for package in $(packages_of "$@"); do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null; then
        echo "Ringwell needs these packages (Debian names), which this system cannot install by apt-get:" >&2
        printf '  %s\n' "${missing[@]}" >&2
        echo "Install their equivalents with your distribution's package manager, then run this again." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    as_root apt-get update -qq >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
    # What the build looks for when it is configured may have arrived just now.
    packages_arrived=1
}

# Runs a command as root: directly when we are root, otherwise through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null; then
        sudo "$@"
    else
        echo "This needs root, and sudo is not installed: run it as root, or install sudo first." >&2
        exit 1
    fi
}

# Configures (once) and builds one preset.
build_preset() {
    local preset=$1
    cd "$RINGWELL_ROOT"
    local dir
    dir=$(build_dir_of "$preset")
    if [ ! -f "$dir/build.ninja" ] || [ -n "$packages_arrived" ]; then
        cmake --preset "$preset" >/dev/null
    fi
    cmake --build --preset "$preset"
}

build_dir_of() {
    case $1 in
        default) echo "$RINGWELL_ROOT/build" ;;
        *) echo "$RINGWELL_ROOT/build-$1" ;;
    esac
}
