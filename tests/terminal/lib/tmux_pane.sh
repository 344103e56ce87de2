# What every tmux script of tests/terminal/ starts with, sourced (not a
# test of its own: CMake runs the scripts directly in tests/terminal/):
#
#   . "$(dirname "$0")/lib/tmux_pane.sh"
#   pane_setup NAME PANE "$@"
#
# checks the arguments (<path-to-daxor> <build-dir>), skips with 77 without
# tmux, and sets daxor and builder (absolute), sock, scratch (a fresh
# directory, as the program names it, removed at exit unless KEEP_SCRATCH
# is set), failed=0, and the helpers tm (tmux on the script's own server),
# pass, fail (which shows the pane PANE), and wait_for CONDITION [TRIES].

pane_setup() {
    script_name=$1
    pane_name=$2
    shift 2
    daxor=${1:?usage: $script_name.sh <path-to-daxor> <build-dir>}
    builddir=${2:?usage: $script_name.sh <path-to-daxor> <build-dir>}
    if ! command -v tmux >/dev/null 2>&1; then
        echo "$script_name: tmux not installed, skipped"
        exit 77
    fi
    daxor=$(cd "$(dirname "$daxor")" && pwd)/$(basename "$daxor")
    builder=$(cd "$builddir" && pwd)/make_sample_board
    if [ ! -x "$daxor" ] || [ ! -x "$builder" ]; then
        echo "$script_name: no program at $daxor or no builder at $builder"
        exit 1
    fi
    sock="daxor-$script_name-$$"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-$script_name.XXXXXX")
    scratch=$(cd "$scratch" && pwd -P)
    trap cleanup EXIT
    trap 'exit 1' INT TERM HUP
    failed=0
}

tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
pass() { echo "ok: $*"; }
fail() {
    failed=1
    echo "FAIL: $*"
    tm capture-pane -p -t "$pane_name" 2>/dev/null | sed 's/^/| /'
}
wait_for() {
    local tries=${2:-100}
    while [ "$tries" -gt 0 ]; do
        if eval "$1"; then return 0; fi
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}
