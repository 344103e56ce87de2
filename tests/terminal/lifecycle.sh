#!/usr/bin/env bash
# The program's life cycle in a real terminal: tmux runs it in an 80 x 25
# pane, and after every way out (Esc, kill -TERM, kill -HUP, Ctrl+Z and fg
# then Esc) the pane must be back at the shell with nothing of the program
# left on it and the terminal's modes (stty -g) exactly as before.
#
#   bash tests/terminal/lifecycle.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux.
set -u

daxor=${1:?usage: lifecycle.sh <path-to-daxor> <build-dir>}
builddir=${2:?usage: lifecycle.sh <path-to-daxor> <build-dir>}

if ! command -v tmux >/dev/null 2>&1; then
    echo "lifecycle: tmux not installed, skipped"
    exit 77
fi
if [ ! -x "$daxor" ]; then
    echo "lifecycle: no program at $daxor"
    exit 1
fi
daxor=$(cd "$(dirname "$daxor")" && pwd)/$(basename "$daxor")
builddir=$(cd "$builddir" && pwd)

sock="daxortest-$$"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-lifecycle.XXXXXX")
state="$scratch/state"
work="$scratch/work"
mkdir -p "$state" "$work"

tm() { tmux -L "$sock" -f /dev/null "$@"; }
cleanup() {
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
    echo "---- pane ----"
    tm capture-pane -p -t t 2>/dev/null | sed 's/^/| /'
    echo "---- processes on the pane's terminal ----"
    ps -o pid,pgid,stat,wchan:24,args -t "$(tm display-message -p -t t '#{pane_tty}' 2>/dev/null)" 2>/dev/null | sed 's/^/| /'
    echo "--------------"
}

# Waits up to about 10 s (or $2 tenths of a second) for a command to succeed.
wait_for() {
    local tries=${2:-100}
    while [ "$tries" -gt 0 ]; do
        if eval "$1"; then return 0; fi
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}
pane() { tm capture-pane -p -t t; }
# Quotes a word for sh.
shq() { printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"; }
pane_shows() { pane | grep -qF -- "$1"; }
program_stopped() { ps -o stat= -p "$(cat "$state/$1.pid")" 2>/dev/null | grep -q '^T'; }
alternate_on() { [ "$(tm display-message -p -t t '#{alternate_on}')" = 1 ]; }

# ---- Board hook --------------------------------------------------------------
# Once the program needs a board (CONFIG.VP and the area files), the build
# provides make_sample_board: `make_sample_board <dir>` creates a board under
# <dir> and prints the environment to use, NAME=value lines (an "export "
# in front is allowed). Those lines are exported in the pane before the
# program starts. Without the tool the program runs without a board.
envfile="$state/board.env"
: >"$envfile"
have_board=0
if [ -x "$builddir/make_sample_board" ]; then
    if ! "$builddir/make_sample_board" "$scratch" >"$state/board.out" 2>"$state/board.err"; then
        echo "lifecycle: make_sample_board failed:"
        cat "$state/board.err"
        exit 1
    fi
    while IFS= read -r line; do
        line=${line#export }
        if [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)=(.*)$ ]]; then
            value=${BASH_REMATCH[2]}
            value=${value#\"}
            value=${value%\"}
            printf 'export %s=%s\n' "${BASH_REMATCH[1]}" "$(shq "$value")" >>"$envfile"
        fi
    done <"$state/board.out"
    have_board=1
fi
# ------------------------------------------------------------------------------

# What the pane runs for each scenario, a POSIX sh script (bash would put
# the modes right itself after a child killed by a signal, and so hide what
# the program left behind): the modes before, the program (its pid in a
# file, exec'd so that the pid is the program's), its exit status, the
# modes after, and a line that marks the end.
cat >"$state/run.sh" <<EOF
name=\$1
unset NO_COLOR COLORTERM DAXOR_ESC_DELAY
. $(shq "$envfile")
cd $(shq "$work") || exit 1
stty -g > $(shq "$state")/\$name.before
TERM=xterm-256color sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh $(shq "$state")/\$name.pid $(shq "$daxor")
echo \$? > $(shq "$state")/\$name.exit
stty -g > $(shq "$state")/\$name.after
echo "RUN-END \$name"
EOF

# An interactive shell (job control on, for Ctrl+Z) in an 80 x 25 pane.
if ! tm new-session -d -s t -x 80 -y 25 "env PS1='lifecycle\$ ' HISTFILE=/dev/null bash --norc --noprofile -i"; then
    echo "lifecycle: tmux cannot start a session"
    exit 1
fi
wait_for 'pane_shows "lifecycle$"' || { fail "the shell in the pane did not start"; exit 1; }

# Starts scenario $1 and waits for the main screen.
start() {
    tm send-keys -t t "clear; sh $(shq "$state/run.sh") $1" Enter
    wait_for "[ -f '$state/$1.pid' ]" || { fail "$1: the program did not start"; return 1; }
    if wait_for 'pane_shows "DAXOR v1.0"'; then
        pass "$1: the main screen is shown"
        return 0
    fi
    fail "$1: the main screen did not appear"
    return 1
}

# Ends the program from the keyboard: Esc leaves the browser; any question
# on the way (a warning, "write the changes back?") gets Esc or N.
end_with_esc() {
    local name=$1 i
    for i in 1 2 3 4; do
        [ -f "$state/$name.exit" ] && return 0
        tm send-keys -t t Escape
        wait_for "[ -f '$state/$name.exit' ]" 10 && return 0
        tm send-keys -t t n
        wait_for "[ -f '$state/$name.exit' ]" 10 && return 0
    done
    wait_for "[ -f '$state/$name.exit' ]" 30
}

# The pane is back at the shell: the end mark is there, the program's text
# is not, the alternate screen is off, and the modes are what they were.
check_restored() {
    local name=$1
    if ! wait_for "pane_shows 'RUN-END $name'" 50; then
        fail "$name: the shell did not come back"
        return
    fi
    if pane_shows "DAXOR v1.0"; then fail "$name: the program's screen is left on the pane"; else pass "$name: nothing left on the pane"; fi
    if alternate_on; then fail "$name: the alternate screen is still on"; else pass "$name: the alternate screen is off"; fi
    if cmp -s "$state/$name.before" "$state/$name.after"; then
        pass "$name: the terminal modes are as before"
    else
        fail "$name: the terminal modes changed: $(cat "$state/$name.before") -> $(cat "$state/$name.after")"
    fi
}

# After a scenario that went wrong (the program did not end, or left the
# terminal changed): kill the program, and put the pane's terminal back as
# the first scenario found it, for the next one.
recover() {
    local name=$1
    if [ -f "$state/$name.exit" ] && cmp -s "$state/$name.before" "$state/$name.after" && ! alternate_on; then
        return
    fi
    [ -f "$state/$name.pid" ] && kill -KILL "$(cat "$state/$name.pid")" 2>/dev/null
    wait_for "[ -f '$state/$name.exit' ]" 30
    # Keys sent to the program may wait in the shell's input: abort them.
    tm send-keys -t t C-g C-g C-u
    tm send-keys -t t "stty $(cat "$state/esc.before" 2>/dev/null || echo sane); printf '\\033[?1049l\\033[0m'; clear" Enter
    sleep 0.5
}

check_exit() {
    local name=$1 want=$2 got
    got=$(cat "$state/$name.exit" 2>/dev/null)
    case " $want " in
        *" $got "*) pass "$name: exit status $got" ;;
        *) fail "$name: exit status '$got', expected $want" ;;
    esac
}

# 1. Esc. Also: the screen is in colour.
if start esc; then
    if tm capture-pane -p -e -t t | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|[34]8;[25];[0-9;]+)m'; then
        pass "esc: the screen has colours"
    else
        fail "esc: no colour escape codes on the screen"
    fi
    if alternate_on; then pass "esc: the alternate screen is on"; else fail "esc: the alternate screen is off"; fi
    end_with_esc esc
    check_restored esc
    if [ "$have_board" = 1 ]; then
        check_exit esc 0
    else
        # Without a board the program may end through its missing-CONFIG.VP
        # error (250); it must not end by a signal.
        check_exit esc "0 250"
    fi
fi
recover esc

# 2. kill -TERM: the terminal is restored and the program dies of the signal.
if start term; then
    kill -TERM "$(cat "$state/term.pid")"
    check_restored term
    check_exit term 143
fi
recover term

# 3. kill -HUP.
if start hup; then
    kill -HUP "$(cat "$state/hup.pid")"
    check_restored hup
    check_exit hup 129
fi
recover hup

# 4. Ctrl+Z gives the shell back with the terminal restored; fg brings the
#    program back with its screen redrawn; Esc then ends it normally.
if start suspend; then
    tm send-keys -t t C-z
    # The shell waits for run.sh, not for the program, so it may print its
    # "Stopped" before the program has left the alternate screen; what
    # counts is that the program is stopped and has restored the pane.
    if wait_for 'program_stopped suspend && ! pane_shows "DAXOR v1.0" && ! alternate_on' 50; then
        pass "suspend: Ctrl+Z gives the shell back"
        # Typed at the shell prompt, so the shell must echo it: raw mode is off.
        tm send-keys -t t "fg" Enter
        if wait_for 'pane_shows "DAXOR v1.0" && alternate_on' 50; then
            pass "suspend: fg redraws the program's screen"
        else
            fail "suspend: the screen did not come back after fg"
        fi
    else
        fail "suspend: Ctrl+Z did not give the shell back"
        tm send-keys -t t "fg" Enter
    fi
    end_with_esc suspend
    check_restored suspend
    if [ "$have_board" = 1 ]; then check_exit suspend 0; else check_exit suspend "0 250"; fi
fi
recover suspend

echo "lifecycle: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
