#!/usr/bin/env bash
# A window left alone rests: with no input, no scan and nothing moving it
# takes well under a quarter of a core (it used to redraw as fast as it could
# whenever the swap is not paced, as under Xvfb), and a click still changes
# the screen at once, long before the two-second refresh would.
test_name=idle_window
source "$(dirname "$0")/lib.sh"

start_program

# The CPU time the program has used so far, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' "/proc/$program_pid/stat"
}

# The mouse rests on the window's margin, over nothing that reacts to it.
xdotool mousemove --window "$window" 600 796
sleep 2
seconds=4
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
percent=$(( (after - before) * 100 / (seconds * $(getconf CLK_TCK)) ))
echo "idle CPU: $percent% of a core over $seconds s"
[ "$percent" -lt 25 ] || fail "an idle window took $percent% of a core"

# Each click comes after a second of rest, the mouse already on the button,
# and the tab's content must show within a second, looked for again and
# again until then: the Overview's left pane or, for the other two tabs, the
# bare window where that pane stood. Were the waiting loop deaf to input, the
# content would show only at the next refresh, at any time up to two seconds
# later; six tabs all within a second would then be a 1 in 64 chance.
pane="31,31,38"
bare="23,23,28"
names=(Folders Overview "Large Files" Overview Folders Overview)
lefts=(506 400 612 400 506 400) # each button's left edge
shows=("$bare" "$pane" "$bare" "$pane" "$bare" "$pane")
for i in "${!names[@]}"; do
    xdotool mousemove --window "$window" $((lefts[i] + 50)) 28
    sleep 1
    clicked=$(now_ms)
    xdotool click 1
    wait_for_pixel_until 230 300 "${shows[i]}" 1000 "$clicked" "the click on ${names[i]} was not answered within a second"
done

close_and_expect_exit 0
echo "PASS: $test_name"
