#!/usr/bin/env bash
# The program's life cycle in a real terminal. tmux runs it in an 80 x 25
# pane, and every way out -- a normal end, Ctrl+C then N, a fatal error, an
# unexpected I/O failure, SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, Ctrl+Z
# then fg -- must leave the pane back at the shell with nothing of the
# program on it and the terminal as it was found: the modes (stty -g), the
# alternate screen, cursor visibility, keypad and mouse modes (as tmux
# reports them), keypad transmit, bracketed paste, metaSendsEscape and the
# mouse tracking that was on while the program ran (read from everything
# the pane was sent), and no typed-ahead input left for the shell. Two more
# rows run in a pane too small for the program: keys typed there must do
# nothing, and making the pane large enough shows the screen before any key
# is taken.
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
if [ ! -x "$builddir/make_sample_board" ]; then
    echo "lifecycle: no make_sample_board in $builddir"
    exit 1
fi

sock="daxortest-$$"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-lifecycle.XXXXXX")
state="$scratch/state"
work="$scratch/work"
raw="$state/pane.raw"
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
pid_of() { cat "$state/$1.pid"; }
program_stopped() { ps -o stat= -p "$(pid_of "$1")" 2>/dev/null | grep -q '^T'; }
program_running() { kill -0 "$(pid_of "$1")" 2>/dev/null && [ ! -f "$state/$1.exit" ]; }
alternate_on() { [ "$(tm display-message -p -t t '#{alternate_on}')" = 1 ]; }
raw_has() { grep -qaF -- "$1" "$raw"; }

# The modes tmux keeps for the pane.
tmux_modes() {
    tm display-message -p -t t 'alternate_on=#{alternate_on} cursor_flag=#{cursor_flag} keypad_flag=#{keypad_flag} keypad_cursor_flag=#{keypad_cursor_flag} mouse_any_flag=#{mouse_any_flag} mouse_standard_flag=#{mouse_standard_flag} mouse_button_flag=#{mouse_button_flag} mouse_all_flag=#{mouse_all_flag} mouse_sgr_flag=#{mouse_sgr_flag} mouse_utf8_flag=#{mouse_utf8_flag} insert_flag=#{insert_flag} origin_flag=#{origin_flag}'
}

# The private modes that everything sent to the pane so far has left set,
# up to the first byte of the text $1 (the whole stream when $1 is empty):
# "1036=h 2004=l ...". Modes never touched are given their power-on state.
modes_at() {
    perl -e '
        my ($file, $mark) = @ARGV;
        open my $f, "<", $file or die "$file: $!";
        local $/;
        my $s = <$f>;
        if ($mark ne "") {
            my $at = index($s, $mark);
            die "no \"$mark\" in the pane output\n" if $at < 0;
            $s = substr($s, 0, $at);
        }
        my %st = map { $_ => "l" } qw(1 47 1047 1049 1000 1002 1003 1004 1005 1006 1015 1036 2004 keypad);
        $st{25} = "h";
        while ($s =~ /\e\[\?([0-9;]+)([hl])|\e([=>])/g) {
            if (defined $1) { $st{$_} = $2 for split /;/, $1; }
            else { $st{keypad} = $3 eq "=" ? "h" : "l"; }
        }
        print join(" ", map { "$_=$st{$_}" } sort keys %st), "\n";
    ' "$raw" "$1"
}
mode_is() { modes_at "$1" | tr ' ' '\n' | grep -qx -- "$2"; }
# The modes that differ between two modes_at lines, as "2004=l->h".
mode_changes() {
    local -a a=($1) b=($2)
    local i out=""
    for i in "${!a[@]}"; do [ "${a[$i]}" = "${b[$i]}" ] || out+="${a[$i]}->${b[$i]#*=} "; done
    echo "$out"
}

# ---- Board -------------------------------------------------------------------
# `make_sample_board <dir>` creates a board under <dir> and prints the
# environment that opens it, NAME=value lines (an "export " in front is
# allowed), exported in the pane before the program starts.
envfile="$state/board.env"
: >"$envfile"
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
        [ "${BASH_REMATCH[1]}" = VP ] && configdir=$value
    fi
done <"$state/board.out"
areafile=$(find "$scratch" -name FAREAS.DAT | head -1)
if [ -z "${configdir:-}" ] || [ -z "$areafile" ]; then
    echo "lifecycle: make_sample_board gave no VP or no FAREAS.DAT"
    exit 1
fi
cp "$areafile" "$state/FAREAS.DAT.start"
# A directory without CONFIG.VP (a fatal error) and one whose CONFIG.VP is cut
# short (an unexpected I/O failure: the read comes up short).
mkdir -p "$scratch/noconfig" "$scratch/shortconfig"
head -c 100 "$configdir/CONFIG.VP" >"$scratch/shortconfig/CONFIG.VP"
# ------------------------------------------------------------------------------

# What the pane runs for each scenario, a POSIX sh script (bash would put
# the modes right itself after a child killed by a signal, and so hide what
# the program left behind): the scenario's own environment, the modes
# before, a mark, the program (its pid in a file, exec'd so that the pid is
# the program's), its exit status, the modes after, what was typed and not
# read (taken without waiting for more), and a mark that ends the run.
cat >"$state/run.sh" <<EOF
name=\$1
unset NO_COLOR COLORTERM DAXOR_ESC_DELAY DAXOR_MOUSE
. $(shq "$envfile")
[ -f $(shq "$state")/\$name.env ] && . $(shq "$state")/\$name.env
cd $(shq "$work") || exit 1
ulimit -c 0
stty -g > $(shq "$state")/\$name.before
echo "RUN-BEGIN \$name"
TERM=xterm-256color sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh $(shq "$state")/\$name.pid $(shq "$daxor")
echo \$? > $(shq "$state")/\$name.exit
stty -g > $(shq "$state")/\$name.after
stty -icanon -echo min 0 time 2
dd bs=4096 count=1 2>/dev/null > $(shq "$state")/\$name.left
stty "\$(cat $(shq "$state")/\$name.after)"
echo "RUN-END \$name"
EOF

# An interactive shell (job control on, for Ctrl+Z) in an 80 x 25 pane;
# readline's own bracketed paste is off, so that every switch of that mode
# the pane sees is the program's.
if ! tm new-session -d -s t -x 80 -y 25 "env PS1='lifecycle\$ ' HISTFILE=/dev/null INPUTRC=/dev/null bash --norc --noprofile -i"; then
    echo "lifecycle: tmux cannot start a session"
    exit 1
fi
tm pipe-pane -t t -o "cat >> $(shq "$raw")"
wait_for 'pane_shows "lifecycle$"' || { fail "the shell in the pane did not start"; exit 1; }
tm send-keys -t t "bind 'set enable-bracketed-paste off'; clear" Enter
sleep 0.3

# Starts scenario $1 and waits for the text $2 ("DAXOR v1.0" when not
# given; "-" to wait for nothing). Extra environment lines for the run may
# follow.
start() {
    local name=$1 shows=${2:-DAXOR v1.0}
    shift 2 2>/dev/null || shift $#
    : >"$state/$name.env"
    local line
    for line in "$@"; do echo "$line" >>"$state/$name.env"; done
    tmux_modes >"$state/$name.tmux-before"
    tm send-keys -t t "clear; sh $(shq "$state/run.sh") $name" Enter
    wait_for "[ -f '$state/$name.pid' ]" || { fail "$name: the program did not start"; return 1; }
    [ "$shows" = - ] && return 0
    if wait_for "pane_shows $(shq "$shows")"; then
        pass "$name: \"$shows\" is shown"
        return 0
    fi
    fail "$name: \"$shows\" did not appear"
    return 1
}

# Types keys ($2...) while the program is stopped, so that they all wait in
# its terminal together; then lets it go on.
type_while_stopped() {
    local name=$1
    shift
    kill -STOP "$(pid_of "$name")"
    wait_for "program_stopped $name" 30
    tm send-keys -t t "$@"
    sleep 0.2
    kill -CONT "$(pid_of "$name")"
}

# Leaves the browser with key $2 (Escape or C-c) and answers the question
# with N and more keys after it, none of which may reach the shell.
quit_with() {
    local name=$1 keyname=$2
    tm send-keys -t t "$keyname"
    if wait_for 'pane_shows "Should changes be updated to FAREAS.DAT?"' 30; then
        pass "$name: $keyname asks whether to write back"
    else
        fail "$name: $keyname did not ask whether to write back"
    fi
    type_while_stopped "$name" n 'echo typed ahead'
    wait_for "[ -f '$state/$name.exit' ]" 50
}

# The pane is back at the shell and everything is as found.
check_restored() {
    local name=$1
    if ! wait_for "pane_shows 'RUN-END $name' && raw_has 'RUN-END $name'" 50; then
        fail "$name: the shell did not come back"
        return
    fi
    if pane_shows "DAXOR v1.0" || pane_shows "DAXOR needs a terminal"; then
        fail "$name: the program's screen is left on the pane"
    else
        pass "$name: nothing left on the pane"
    fi
    if cmp -s "$state/$name.before" "$state/$name.after"; then
        pass "$name: stty -g as before"
    else
        fail "$name: the terminal modes changed: $(cat "$state/$name.before") -> $(cat "$state/$name.after")"
    fi
    local before after
    before=$(cat "$state/$name.tmux-before")
    after=$(tmux_modes)
    if [ "$before" = "$after" ]; then
        pass "$name: alternate screen, cursor, keypad and mouse modes as before"
    else
        fail "$name: tmux's modes changed: $before -> $after"
    fi
    before=$(modes_at "RUN-BEGIN $name")
    after=$(modes_at "RUN-END $name")
    if [ "$before" = "$after" ]; then
        pass "$name: private modes as before"
    else
        fail "$name: private modes changed: $(mode_changes "$before" "$after")"
    fi
    # Proof that there was something to restore.
    if perl -0777 -ne 'exit !(/RUN-BEGIN \Q'"$name"'\E.*\e\[\?1036h.*\e\[\?2004h.*RUN-END \Q'"$name"'\E/s)' "$raw"; then
        pass "$name: metaSendsEscape and bracketed paste were on while it ran"
    else
        fail "$name: metaSendsEscape and bracketed paste were never switched on"
    fi
    if perl -0777 -ne 'exit !(/RUN-BEGIN \Q'"$name"'\E.*\e\[\?1000h\e\[\?1006h.*RUN-END \Q'"$name"'\E/s)' "$raw"; then
        pass "$name: mouse tracking (1000, SGR 1006) was on while it ran"
    else
        fail "$name: mouse tracking was never switched on"
    fi
    if perl -0777 -ne 'exit !(/RUN-BEGIN \Q'"$name"'\E.*\e\[\?1h\e=.*RUN-END \Q'"$name"'\E/s)' "$raw"; then
        pass "$name: keypad transmit (smkx) was on while it ran"
    else
        fail "$name: keypad transmit (smkx) was never switched on"
    fi
    if [ -s "$state/$name.left" ]; then
        fail "$name: typed-ahead input left for the shell: $(od -c "$state/$name.left" | head -3)"
    else
        pass "$name: no typed-ahead input left"
    fi
}

check_exit() {
    local name=$1 want=$2 got
    got=$(cat "$state/$name.exit" 2>/dev/null)
    if [ "$got" = "$want" ]; then pass "$name: exit status $got"; else fail "$name: exit status '$got', expected $want"; fi
}

# After a scenario that went wrong: kill the program, and put the pane back
# as the first scenario found it, for the next one.
recover() {
    local name=$1
    if [ -f "$state/$name.exit" ] && cmp -s "$state/$name.before" "$state/$name.after" && ! alternate_on &&
        raw_has "RUN-END $name" && [ "$(modes_at "RUN-BEGIN $name")" = "$(modes_at "RUN-END $name")" ]; then
        return
    fi
    [ -f "$state/$name.pid" ] && kill -KILL "$(pid_of "$name")" 2>/dev/null
    wait_for "[ -f '$state/$name.exit' ]" 30
    tm send-keys -t t C-g C-g C-u
    tm send-keys -t t "stty $(cat "$state/normal.before" 2>/dev/null || echo sane); printf '\\033[?1049l\\033[?2004l\\033[?1036l\\033[0m'; clear" Enter
    sleep 0.5
}

# ---- the ways out -------------------------------------------------------------

# A normal end: Esc, then N to the question.
if start normal; then
    if tm capture-pane -p -e -t t | grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7]|10[0-7]|[34]8;[25];[0-9;]+)m'; then
        pass "normal: the screen has colours"
    else
        fail "normal: no colour escape codes on the screen"
    fi
    if alternate_on; then pass "normal: the alternate screen is on"; else fail "normal: the alternate screen is off"; fi
    quit_with normal Escape
    check_restored normal
    check_exit normal 0
fi
recover normal

# Ctrl+C typed at the keyboard is Esc: the question, not an end by SIGINT.
if start ctrlc; then
    quit_with ctrlc C-c
    check_restored ctrlc
    check_exit ctrlc 0
fi
recover ctrlc

# A fatal error: no CONFIG.VP. The box waits for a key.
if start fatal "unable to open CONFIG.VP" "export VP=$(shq "$scratch/noconfig")"; then
    type_while_stopped fatal Enter 'echo typed ahead'
    check_restored fatal
    check_exit fatal 250
fi
recover fatal

# An unexpected I/O failure: CONFIG.VP cut short ends the program with
# run-time error 100, reported once the terminal is back.
if start iofail - "export VP=$(shq "$scratch/shortconfig")"; then
    check_restored iofail
    check_exit iofail 100
    if pane_shows "run-time error 100"; then pass "iofail: the report is on the pane"; else fail "iofail: no run-time error report"; fi
fi
recover iofail

# Signals from outside. The program is stopped first and keys are typed
# into its terminal, so that the restore must also throw them away.
for row in "term TERM 143" "hup HUP 129" "int INT 130" "quit QUIT 131" "segv SEGV 139"; do
    set -- $row
    if start "$1"; then
        kill -STOP "$(pid_of "$1")"
        wait_for "program_stopped $1" 30
        tm send-keys -t t 'echo typed ahead'
        sleep 0.2
        # Taken when the program goes on, before it reads a byte.
        kill "-$2" "$(pid_of "$1")"
        kill -CONT "$(pid_of "$1")"
        check_restored "$1"
        check_exit "$1" "$3"
    fi
    recover "$1"
done

# Ctrl+Z gives the shell back with the terminal restored; fg brings the
# program back with its screen and modes; then a normal end.
if start suspend; then
    tm send-keys -t t C-z
    # The shell waits for run.sh, not for the program, so it may print its
    # "Stopped" before the program has left the alternate screen; what
    # counts is that the program is stopped and has restored the pane.
    if wait_for 'program_stopped suspend && ! pane_shows "DAXOR v1.0" && ! alternate_on && mode_is "" 2004=l && mode_is "" 1036=l && mode_is "" keypad=l && mode_is "" 1=l && mode_is "" 1000=l && mode_is "" 1006=l && [ "$(tm display-message -p -t t "#{mouse_any_flag}")" = 0 ]' 50; then
        pass "suspend: Ctrl+Z gives the shell back with bracketed paste, metaSendsEscape, keypad transmit and mouse tracking off"
        # Typed at the shell prompt, so the shell must echo it: raw mode is off.
        tm send-keys -t t "fg" Enter
        if wait_for 'pane_shows "DAXOR v1.0" && alternate_on && mode_is "" 2004=h && mode_is "" 1036=h && mode_is "" keypad=h && mode_is "" 1=h && mode_is "" 1000=h && mode_is "" 1006=h' 50; then
            pass "suspend: fg redraws the program's screen and sets its modes again"
        else
            fail "suspend: the screen or the modes did not come back after fg"
        fi
    else
        fail "suspend: Ctrl+Z did not give the shell back"
        tm send-keys -t t "fg" Enter
    fi
    quit_with suspend Escape
    check_restored suspend
    check_exit suspend 0
fi
recover suspend

# ---- a pane too small for the program ------------------------------------------

# Keys typed while only the "too small" message shows do nothing (each
# batch gets a bell). Here they would delete an area, leave and write the
# board back. Made large enough, the pane shows the unchanged main screen.
blind_keys() {
    local name=$1
    local mark
    mark=$(stat -c %s "$raw")
    tm send-keys -t t d Enter Escape
    sleep 0.3
    tm send-keys -t t Enter
    sleep 0.7
    if program_running "$name"; then pass "$name: keys typed blind end nothing"; else fail "$name: keys typed blind ended the program"; fi
    if tail -c +"$((mark + 1))" "$raw" | grep -qa $'\a'; then pass "$name: keys typed blind ring the bell"; else fail "$name: no bell for keys typed blind"; fi
}

tm resize-window -t t -x 70 -y 20
if start hidden "DAXOR needs a terminal of at least"; then
    blind_keys hidden
    if cmp -s "$areafile" "$state/FAREAS.DAT.start" && cmp -s "$work/FAREAS.DAX" "$state/FAREAS.DAT.start"; then
        pass "hidden: the board and the work copy are unchanged"
    else
        fail "hidden: keys typed blind changed the board or the work copy"
    fi
    tm resize-window -t t -x 80 -y 25
    if wait_for 'pane_shows "DAXOR v1.0" && pane_shows "NUMBER OF AREAS" && ! pane_shows "Should changes"' 50; then
        pass "hidden: made large enough, the pane shows the main screen"
    else
        fail "hidden: the main screen did not come back"
    fi
    quit_with hidden Escape
    check_restored hidden
    check_exit hidden 0
fi
tm resize-window -t t -x 80 -y 25
recover hidden

# A fatal error box at start is not dismissed unseen either.
tm resize-window -t t -x 70 -y 20
if start hiddenfatal "DAXOR needs a terminal of at least" "export VP=$(shq "$scratch/noconfig")"; then
    blind_keys hiddenfatal
    tm resize-window -t t -x 80 -y 25
    if wait_for 'pane_shows "unable to open CONFIG.VP"' 50; then
        pass "hiddenfatal: made large enough, the pane shows the error box"
    else
        fail "hiddenfatal: the error box did not come back"
    fi
    tm send-keys -t t Enter
    check_restored hiddenfatal
    check_exit hiddenfatal 250
fi
tm resize-window -t t -x 80 -y 25
recover hiddenfatal

echo "lifecycle: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
