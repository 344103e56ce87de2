#!/usr/bin/env bash
# The mouse in the real program, in an 80 x 24 tmux pane, with the reports a
# terminal sends written into the pane as bytes: SGR clicks on either list
# move the cursor, the wheel moves it three rows a notch, a double-click
# opens the area editor, the X10 form works too, a click on the status line
# (the pane's last row) or on the quit question does nothing, and tracking
# is on while the program runs and off once it has ended.
#
#   bash tests/terminal/mouse_clicks.sh <path-to-daxor> <build-dir>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without tmux.
set -u

. "$(dirname "$0")/lib/tmux_pane.sh"
pane_setup mouse_clicks m "$@"
pane() { tm capture-pane -p -t m; }
current() { pane | grep -o 'CURRENT AREA : [0-9]*' | grep -o '[0-9]*$'; }
flag() { tm display-message -p -t m "#{$1}"; }
# Sends a report and waits until the cursor is on area $2 ($3 says what was done).
expect_area() {
    local bytes=$1 want=$2 what=$3
    tm send-keys -t m -l "$bytes"
    if wait_for '[ "$(current)" = '"$want"' ]' 20; then pass "$what: on area $want"; else fail "$what: on area $(current), expected $want"; fi
}

"$builder" "$scratch" >"$scratch/env" 2>&1 || { echo "mouse_clicks: no sample board"; exit 1; }
printf '#!/bin/sh\ncd %s || exit 1\nexec env -u DAXOR_MOUSE %s TERM=xterm-256color %s\n' \
    "'$scratch'" "$(grep -E '^(export )?(VP|DAXOR_DRIVES)=' "$scratch/env" | sed 's/^export //; s/^\([A-Z_]*\)=\(.*\)$/\1='"'"'\2'"'"'/' | tr '\n' ' ')" \
    "'$daxor'" >"$scratch/run.sh"
tm new-session -d -s m -x 80 -y 24 "sh '$scratch/run.sh'; echo ENDED; sleep 60" || { echo "mouse_clicks: tmux cannot start"; exit 1; }
wait_for 'pane | grep -q "CURRENT AREA : 0"' || { fail "the program did not start"; exit 1; }

if [ "$(flag mouse_any_flag)" = 1 ] && [ "$(flag mouse_sgr_flag)" = 1 ]; then
    pass "button tracking with SGR reports is on"
else
    fail "mouse tracking is not on (any=$(flag mouse_any_flag) sgr=$(flag mouse_sgr_flag))"
fi

# The upper list's rows are screen rows 8..13, the lower list's 16..21.
expect_area $'\e[<0;50;11M\e[<0;50;11m' 3 "a click on the upper list's row 4"
expect_area $'\e[<0;50;17M\e[<0;50;17m' 1 "a click on the lower list's row 2"
expect_area $'\e[<65;50;12M' 4 "a notch of the wheel down"
expect_area $'\e[<65;50;12M' 7 "another, scrolling"
expect_area $'\e[<64;50;12M' 4 "a notch up"
expect_area $'\e[M\x20\x52\x29' 3 "an X10 click on row 9"
tm send-keys -t m -l $'\e[<0;50;24M\e[<0;50;24m'
sleep 0.4
if [ "$(current)" = 3 ]; then pass "a click on the status line does nothing"; else fail "a click on the status line moved the cursor"; fi

# The two clicks of a double-click come from the terminal as two reports.
tm send-keys -t m -l $'\e[<0;50;10M\e[<0;50;10m'
tm send-keys -t m -l $'\e[<0;50;10M\e[<0;50;10m'
if wait_for 'pane | grep -q "Description  :"' 20; then pass "a double-click opens the area editor"; else fail "a double-click did not open the editor"; fi
tm send-keys -t m Escape
wait_for '! pane | grep -q "Description  :"' 20

tm send-keys -t m Escape
wait_for 'pane | grep -q "Should changes be updated"' 20 || fail "Esc did not ask whether to write back"
tm send-keys -t m -l $'\e[<0;30;11M\e[<0;30;11m'
sleep 0.4
if pane | grep -q "Should changes be updated"; then pass "a click answers no question"; else fail "a click answered the quit question"; fi
tm send-keys -t m n
if wait_for 'pane | grep -q ENDED' 30; then pass "N ends the program"; else fail "the program did not end"; fi
if [ "$(flag mouse_any_flag)" = 0 ] && [ "$(flag mouse_sgr_flag)" = 0 ]; then
    pass "mouse tracking is off after the way out"
else
    fail "mouse tracking left on after the way out"
fi

[ "$failed" -eq 0 ]
