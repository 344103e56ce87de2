#!/usr/bin/env bash
# Signals and sessions in a real terminal (tmux, 80 x 25 panes):
#  - kill -TERM and kill -HUP while the write-back is in progress leave no
#    temporary file beside the board's files, and FAREAS.DAT whole;
#  - a second session on the same work copy is refused with its message and
#    exit code while the first one runs, and the first one's work copy stays.
#
#   bash tests/terminal/writeback_signals.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux
# or without the sample board tool.
set -u

daxor=${1:?usage: writeback_signals.sh <path-to-daxor> <build-dir>}
builddir=${2:?usage: writeback_signals.sh <path-to-daxor> <build-dir>}

if ! command -v tmux >/dev/null 2>&1; then
    echo "writeback_signals: tmux not installed, skipped"
    exit 77
fi
if [ ! -x "$builddir/make_sample_board" ]; then
    echo "writeback_signals: no make_sample_board in $builddir, skipped"
    exit 77
fi
daxor=$(cd "$(dirname "$daxor")" && pwd)/$(basename "$daxor")

sock="daxorsig-$$"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-signals.XXXXXX")
state="$scratch/state"
work="$scratch/work"
mkdir -p "$state" "$work"

tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
    [ -f "$state/watcher.pid" ] && kill "$(cat "$state/watcher.pid")" 2>/dev/null
    tm kill-server >/dev/null 2>&1
    [ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok: $*"; }
fail() {
    failed=$((failed + 1))
    echo "FAIL: $*"
    for w in t u; do
        echo "---- pane $w ----"
        tm capture-pane -p -t "$w" 2>/dev/null | sed 's/^/| /'
    done
    echo "--------------"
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
shq() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
pane_shows() { tm capture-pane -p -t "${2:-t}" | grep -qF -- "$1"; }
# The browser has drawn its numbers: the copy at the start is done.
browsing() { tm capture-pane -p -t "${1:-t}" | grep -qE 'NUMBER OF AREAS : [0-9]'; }
program_stopped() { ps -o stat= -p "$(cat "$state/$1.pid")" 2>/dev/null | grep -q '^T'; }

# A board as large as a board gets (31680 areas, 13 MB), so that its
# write-back lasts long enough to be caught.
if ! "$builddir/make_sample_board" "$scratch" >"$state/board.out" 2>"$state/board.err"; then
    echo "writeback_signals: make_sample_board failed:"
    cat "$state/board.err"
    exit 1
fi
data="$scratch/bbs/data"
for _ in $(seq 880); do cat "$data/FAREAS.DAT"; done >"$state/big.dat"
mv "$state/big.dat" "$data/FAREAS.DAT"
cp "$data/FAREAS.DAT" "$state/original.dat"

envfile="$state/board.env"
: >"$envfile"
while IFS= read -r line; do
    line=${line#export }
    if [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]]; then
        printf 'export %s=%s\n' "${BASH_REMATCH[1]}" "$(shq "${BASH_REMATCH[2]}")" >>"$envfile"
    fi
done <"$state/board.out"

# One run of the program in a pane: its pid, its exit status, a mark at the end.
cat >"$state/run.sh" <<EOF
name=\$1
. $(shq "$envfile")
cd $(shq "$work") || exit 1
TERM=xterm-256color sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh $(shq "$state")/\$name.pid $(shq "$daxor")
echo \$? > $(shq "$state")/\$name.exit
echo "RUN-END \$name"
EOF

for w in t u; do
    if ! tm new-session -d -s "$w" -x 80 -y 25 "env PS1='signals\$ ' HISTFILE=/dev/null bash --norc --noprofile -i"; then
        echo "writeback_signals: tmux cannot start a session"
        exit 1
    fi
    wait_for "pane_shows 'signals\$' $w" || { fail "the shell in pane $w did not start"; exit 1; }
done

# Starts run $1 in pane $2 (default t) and waits until the browser shows
# the board's areas; a cache warning on the way is dismissed.
start() {
    local name=$1 w=${2:-t}
    rm -f "$state/$name.pid" "$state/$name.exit"
    tm send-keys -t "$w" "clear; sh $(shq "$state/run.sh") $name" Enter
    wait_for "[ -f '$state/$name.pid' ]" || { fail "$name: the program did not start"; return 1; }
    local i
    for i in $(seq 300); do
        if pane_shows "* WARNING *" "$w"; then tm send-keys -t "$w" Space; fi
        browsing "$w" && return 0
        [ -f "$state/$name.exit" ] && break
        sleep 0.1
    done
    fail "$name: the browser did not come up"
    return 1
}

stray_temps() { find "$data" "$work" -maxdepth 1 -name '.*.daxor-*' -printf '%f\n' 2>/dev/null; }

# Stops the program as soon as a temporary file of the write-back appears
# (bash's own globbing, no process per look, so as not to miss it).
watch_and_stop() {
    local pid=$1 deadline=$((SECONDS + 30)) found
    shopt -s nullglob dotglob
    while [ "$SECONDS" -lt "$deadline" ]; do
        found=("$data"/.FAREAS.*.daxor-*)
        if [ "${#found[@]}" -gt 0 ]; then
            kill -STOP "$pid"
            printf '%s\n' "${found[@]##*/}" >"$state/caught"
            return 0
        fi
    done
    return 1
}

# 1./2. A signal in the middle of the write-back. Each try stops the program
# once a temporary file shows; when the write-back has finished meanwhile
# the try proves nothing and another is made.
for sig in TERM HUP; do
    name=$(echo "$sig" | tr 'A-Z' 'a-z')
    want=$((128 + $(kill -l "$sig")))
    conclusive=0
    for try in 1 2 3 4 5 6; do
        rm -f "$work"/FAREAS.DAX* "$state/caught"
        start "$name" || break
        tm send-keys -t t Escape
        if ! wait_for "pane_shows 'Should changes be updated'"; then
            fail "$name: the question at the end did not come"
            break
        fi
        pid=$(cat "$state/$name.pid")
        watch_and_stop "$pid" &
        echo $! >"$state/watcher.pid"
        tm send-keys -t t y
        wait "$(cat "$state/watcher.pid")"
        caught=$?
        rm -f "$state/watcher.pid"
        wait_for "program_stopped $name" 20
        if [ "$caught" -eq 0 ] && [ -n "$(stray_temps)" ]; then
            kill -"$sig" "$pid"
            kill -CONT "$pid"
            wait_for "[ -f '$state/$name.exit' ]" 100
            conclusive=1
            break
        fi
        # Missed: let this run finish and try again.
        kill -CONT "$pid" 2>/dev/null
        wait_for "[ -f '$state/$name.exit' ]" 300
        wait_for "pane_shows 'RUN-END $name'" 50
    done
    if [ "$conclusive" != 1 ]; then
        fail "$name: the write-back was never caught in progress"
        continue
    fi
    got=$(cat "$state/$name.exit" 2>/dev/null)
    if [ "$got" = "$want" ]; then pass "$name: ended by the signal ($got)"; else fail "$name: exit status '$got', expected $want"; fi
    left=$(stray_temps)
    if [ -z "$left" ]; then
        pass "$name: no temporary file left (caught $(tr '\n' ' ' <"$state/caught"))"
    else
        fail "$name: temporary files left: $left"
    fi
    if cmp -s "$data/FAREAS.DAT" "$state/original.dat"; then pass "$name: FAREAS.DAT is whole"; else fail "$name: FAREAS.DAT changed"; fi
    wait_for "pane_shows 'RUN-END $name'" 50
done

# 3. A second session on the same work copy while the first one runs.
rm -f "$work"/FAREAS.DAX*
if start first t; then
    cp "$work/FAREAS.DAX" "$state/first.dax"
    rm -f "$state/second.pid" "$state/second.exit"
    tm send-keys -t u "clear; sh $(shq "$state/run.sh") second" Enter
    if wait_for "pane_shows 'FAREAS.DAT is in use by another DAXOR session. Halting...' u" 100; then
        pass "second: the board is reported in use"
    else
        fail "second: no message that the board is in use"
    fi
    tm send-keys -t u Space
    wait_for "[ -f '$state/second.exit' ]" 100
    got=$(cat "$state/second.exit" 2>/dev/null)
    if [ "$got" = 206 ]; then pass "second: exit status 206"; else fail "second: exit status '$got', expected 206"; fi
    if cmp -s "$work/FAREAS.DAX" "$state/first.dax" && [ ! -e "$work/FAREAS.DAX.prev" ]; then
        pass "second: the first session's work copy is untouched"
    else
        fail "second: the first session's work copy was touched"
    fi
    tm send-keys -t t Escape
    wait_for "pane_shows 'Should changes be updated'"
    tm send-keys -t t Escape
    wait_for "[ -f '$state/first.exit' ]" 100
    got=$(cat "$state/first.exit" 2>/dev/null)
    if [ "$got" = 0 ]; then pass "first: ends normally afterwards"; else fail "first: exit status '$got', expected 0"; fi
fi

echo "writeback_signals: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
