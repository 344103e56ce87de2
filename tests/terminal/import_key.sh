#!/usr/bin/env bash
# I in a real terminal: tmux runs the program on the sample board in an
# 80 x 24 pane; a small directory list (its name typed in another case) is
# imported before the first area with a DOS root and a CD label, the board
# is written back, and `daxor list` then shows the two new areas with their
# paths and FAREAS.IDX that goes with them.
#
#   bash tests/terminal/import_key.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux.
set -u

. "$(dirname "$0")/lib/tmux_pane.sh"
pane_setup import_key t "$@"
pane_shows() { tm capture-pane -p -t t | grep -qF -- "$1"; }
expect_shown() {
    if wait_for "pane_shows '$2'" 50; then pass "$1: \"$2\" is shown"; else fail "$1: \"$2\" is not shown"; fi
}

"$builder" "$scratch/board" >"$scratch/board.env" || { echo "import_key: make_sample_board failed"; exit 1; }
mkdir -p "$scratch/work" "$scratch/cd"
printf '\\UTILS\\DISK   Disk utilities\r\n\r\nGAMES\r\n' >"$scratch/cd/dirs.txt"
# One setting a line; DAXOR_DRIVES holds a ";", so the lines are exported
# as they stand rather than read as shell.
while IFS= read -r setting; do export "$setting"; done <"$scratch/board.env"
before=$("$daxor" list | wc -l)
cat >"$scratch/run.sh" <<EOF
cd '$scratch/work' || exit 1
TERM=xterm-256color '$daxor'
echo \$? > '$scratch/daxor.exit'
EOF
tm new-session -d -s t -x 80 -y 24 "sh '$scratch/run.sh'; sleep 30" || { echo "import_key: tmux cannot start"; exit 1; }
wait_for "pane_shows 'DAXOR v1.0'" || { fail "the program did not start"; exit 1; }

tm send-keys -t t i
expect_shown "I asks for the list" "Import from:"
tm send-keys -t t -l "$scratch/CD/DIRS.TXT"
tm send-keys -t t Enter
expect_shown "a directory list asks for the DOS root" "DOS root:"
tm send-keys -t t -l 'C:\CD\'
tm send-keys -t t Enter
tm send-keys -t t -l 'DISC1'
tm send-keys -t t Enter
expect_shown "the question" "Add 2 areas before area 0?"
tm send-keys -t t y
expect_shown "the cursor on the first new area" "Disk utilities"
tm send-keys -t t Escape
if wait_for 'pane_shows "Should changes be updated to FAREAS.DAT?"' 50; then
    tm send-keys -t t y
    wait_for "[ -f '$scratch/daxor.exit' ]" 100
    [ "$(cat "$scratch/daxor.exit" 2>/dev/null)" = 0 ] && pass "exit status 0" || fail "exit status '$(cat "$scratch/daxor.exit" 2>/dev/null)'"
else
    fail "Esc did not ask whether to write back"
fi

listed=$("$daxor" list)
after=$(printf '%s\n' "$listed" | wc -l)
[ "$after" -eq $((before + 2)) ] && pass "two areas more on the board" || fail "$before lines before, $after after"
printf '%s\n' "$listed" | grep -F 'Disk utilities' | grep -qF 'C:\CD\UTILS\DISK\' &&
    pass "the first new area with its path" || fail "no 'Disk utilities' at C:\\CD\\UTILS\\DISK\\: $(printf '%s\n' "$listed" | sed -n 2,3p)"
printf '%s\n' "$listed" | sed -n 2p | grep -qF 'Disk utilities' && pass "it is the first area" || fail "the first area is not the new one"
"$daxor" check >"$scratch/check.out" 2>&1
grep -qi 'FAREAS.IDX' "$scratch/check.out" && fail "check finds the index stale: $(cat "$scratch/check.out")" || pass "the index goes with the new FAREAS.DAT"
exit "$failed"
