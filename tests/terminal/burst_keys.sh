#!/usr/bin/env bash
# Keys that reach the program together in a real terminal. tmux runs it on
# the sample board in an 80 x 25 pane; each burst is one send-keys command
# typed while the program is stopped, so that all its keys wait in the
# terminal at once, as they do over a slow link. Every key must count: Down
# then q q types QQ into the file name, three Downs move three slots.
#
#   bash tests/terminal/burst_keys.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux.
set -u

daxor=${1:?usage: burst_keys.sh <path-to-daxor> <build-dir>}
builddir=${2:?usage: burst_keys.sh <path-to-daxor> <build-dir>}

if ! command -v tmux >/dev/null 2>&1; then
    echo "burst_keys: tmux not installed, skipped"
    exit 77
fi
daxor=$(cd "$(dirname "$daxor")" && pwd)/$(basename "$daxor")
builder=$(cd "$builddir" && pwd)/make_sample_board
if [ ! -x "$daxor" ] || [ ! -x "$builder" ]; then
    echo "burst_keys: no program at $daxor or no builder at $builder"
    exit 1
fi

sock="daxorburst-$$"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-burst.XXXXXX")
tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    tm kill-server >/dev/null 2>&1
    [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failed=0
pass() { echo "ok: $*"; }
fail() {
    failed=1
    echo "FAIL: $*"
    tm capture-pane -p -t t 2>/dev/null | sed 's/^/| /'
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
pane_shows() { tm capture-pane -p -t t | grep -qF -- "$1"; }
pid() { cat "$scratch/daxor.pid"; }
stopped() { ps -o stat= -p "$(pid)" 2>/dev/null | grep -q '^T'; }

# Sends the keys of one burst while the program is stopped, then lets it go on.
burst() {
    kill -STOP "$(pid)"
    wait_for stopped 30
    tm send-keys -t t "$@"
    sleep 0.2
    kill -CONT "$(pid)"
}

# Checks that the pane comes to show $2 after step $1.
expect_shown() {
    if wait_for "pane_shows '$2'" 30; then pass "$1: \"$2\" is shown"; else fail "$1: \"$2\" is not shown"; fi
}

"$builder" "$scratch/board" >"$scratch/board.env" || { echo "burst_keys: make_sample_board failed"; exit 1; }
mkdir -p "$scratch/work"
# One setting a line; DAXOR_DRIVES holds a ";", so the lines are exported
# as they stand rather than read as shell.
cat >"$scratch/run.sh" <<EOF
while IFS= read -r setting; do export "\$setting"; done <'$scratch/board.env'
cd '$scratch/work' || exit 1
TERM=xterm-256color sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh '$scratch/daxor.pid' '$daxor'
echo \$? > '$scratch/daxor.exit'
EOF
tm new-session -d -s t -x 80 -y 25 "sh '$scratch/run.sh'; sleep 30" || { echo "burst_keys: tmux cannot start"; exit 1; }
wait_for "[ -s '$scratch/daxor.pid' ] && pane_shows 'DAXOR v1.0'" || { fail "the program did not start"; exit 1; }

tm send-keys -t t Enter
expect_shown "Enter opens the area editor" "Filename     : UPLOADS"

burst Down q q
expect_shown "Down q q together" "Filename     : QQ"

# From the file name: the list header, the *.FB? path and the files path,
# whose directories exist, so that leaving them asks nothing.
burst Down Down Down
sleep 0.3
tm send-keys -t t x
expect_shown "three Downs together, then x" "Files path   : X"

# Esc leaves the editor without its changes, Esc and N the program without
# writing back.
tm send-keys -t t Escape
wait_for "! pane_shows 'Files path   :'" 30 || fail "Esc did not leave the editor"
tm send-keys -t t Escape
if wait_for 'pane_shows "Should changes be updated to FAREAS.DAT?"' 30; then
    tm send-keys -t t n
    wait_for "[ -f '$scratch/daxor.exit' ]" 50
    [ "$(cat "$scratch/daxor.exit" 2>/dev/null)" = 0 ] && pass "exit status 0" || fail "exit status '$(cat "$scratch/daxor.exit" 2>/dev/null)'"
else
    fail "Esc did not ask whether to write back"
fi
exit "$failed"
