#!/usr/bin/env bash
# A path typed with "/" into a path field of the real program, in an 80 x 24
# tmux pane, on a sample board whose directories are all in lower case, as
# a board copied from DOS disks arrives. The field stores "\" for each "/",
# the create question names the Linux directory on the status line (the
# pane's last row), and a yes makes the new level in lower case beside the
# board's own, under the mapped drive, never in the work directory.
#
#   bash tests/terminal/path_slash.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux.
set -u

. "$(dirname "$0")/lib/tmux_pane.sh"
pane_setup path_slash t "$@"
pane_shows() { tm capture-pane -p -t t | grep -qF -- "$1"; }
last_row() { tm capture-pane -p -t t | tail -n 1; }
# The text goes through a variable, not the eval's quoting: the question
# holds an apostrophe.
expect_shown() {
    wanted=$2
    if wait_for 'pane_shows "$wanted"' 30; then pass "$1: \"$2\" is shown"; else fail "$1: \"$2\" is not shown"; fi
}

board="$scratch/board"
"$builder" "$board" >"$scratch/board.env" || { echo "path_slash: make_sample_board failed"; exit 1; }
# Every directory of the board in lower case, the deepest first so that
# each rename finds its parent still under its old name.
find "$board" -mindepth 1 -depth -type d | while IFS= read -r dir; do
    base=$(basename "$dir")
    lower=$(printf '%s' "$base" | tr 'A-Z' 'a-z')
    [ "$base" = "$lower" ] || mv "$dir" "$(dirname "$dir")/$lower"
done
# The board's files find their directories in any case: CONFIG.VP names
# them in upper case, as DOS wrote it.
sed -i "s|^VP=.*|VP=$board/bbs|" "$scratch/board.env"
mkdir -p "$scratch/work"
cat >"$scratch/run.sh" <<EOF
set -a
. '$scratch/board.env'
set +a
cd '$scratch/work' || exit 1
TERM=xterm-256color sh -c 'echo \$\$ > "\$1"; exec "\$2"' sh '$scratch/daxor.pid' '$daxor'
echo \$? > '$scratch/daxor.exit'
EOF
tm new-session -d -s t -x 80 -y 24 "sh '$scratch/run.sh'; sleep 30" || { echo "path_slash: tmux cannot start"; exit 1; }
wait_for "[ -s '$scratch/daxor.pid' ] && pane_shows 'DAXOR v1.0'" || { fail "the program did not start"; exit 1; }

tm send-keys -t t Enter
expect_shown "Enter opens the area editor" "Files path   :"
# The file name, the list header, the *.FB? path (which exists, so leaving
# it asks nothing), then the files path.
for _ in 1 2 3 4; do
    tm send-keys -t t Down
    sleep 0.2
done
tm send-keys -t t -l 'c:/bbs/files/new/'
expect_shown "the slashes are typed as backslashes" 'Files path   : C:\BBS\FILES\NEW\'
tm send-keys -t t Enter
expect_shown "the create question" "The specified directory don't exist. Do you wish to create? (Y,n)"
want="Creates $board/bbs/files/new"
if wait_for 'last_row | grep -qF -- "$want"' 30; then
    pass "the status line names the Linux directory"
else
    fail "the status line does not show \"$want\""
fi
[ ! -e "$board/bbs/files/new" ] || fail "the directory was made before the answer"
tm send-keys -t t y
if wait_for "[ -d '$board/bbs/files/new' ]" 30; then
    pass "a yes makes $board/bbs/files/new"
else
    fail "no directory $board/bbs/files/new"
fi
wait_for "! pane_shows 'Do you wish to create?'" 30 || fail "the question stayed"
if wait_for "last_row | grep -qF 'NUMBER OF AREAS'" 30; then
    pass "the status line is back"
else
    fail "the status line is not back: '$(last_row)'"
fi
made=$(find "$board" "$scratch/work" -name NEW -o -name '*SRV*' -o -name '*BBSFILES*' -o -name 'C:*' | head -n 1)
[ -z "$made" ] && pass "no upper-case level and no stray directory" || fail "a stray directory: $made"
[ -z "$(find "$scratch/work" -mindepth 1 -type d)" ] && pass "nothing made in the work directory" ||
    fail "a directory in the work directory: $(find "$scratch/work" -mindepth 1 -type d)"

# F10 keeps the record, Esc and Y write it back; the board holds the path
# in its DOS form.
tm send-keys -t t F10
wait_for "! pane_shows 'Files path   :'" 30 || fail "F10 did not leave the editor"
tm send-keys -t t Escape
if wait_for 'pane_shows "Should changes be updated to FAREAS.DAT?"' 30; then
    tm send-keys -t t y
    wait_for "[ -f '$scratch/daxor.exit' ]" 50
    [ "$(cat "$scratch/daxor.exit" 2>/dev/null)" = 0 ] && pass "exit status 0" ||
        fail "exit status '$(cat "$scratch/daxor.exit" 2>/dev/null)'"
else
    fail "Esc did not ask whether to write back"
fi
listed=$(set -a; . "$scratch/board.env"; set +a; cd "$scratch/work" && "$daxor" list | sed -n 2p)
case "$listed" in
*'C:\BBS\FILES\NEW\'*) pass "the area's files path is C:\\BBS\\FILES\\NEW\\" ;;
*) fail "the first area is listed as: $listed" ;;
esac
exit "$failed"
