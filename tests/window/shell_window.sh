#!/usr/bin/env bash
# The window itself: title, size, theme, the tab mark following a real click,
# a clean exit on a close request, and no settings file left behind.
test_name=shell_window
source "$(dirname "$0")/lib.sh"

start_program

[ "$(xdotool getwindowname "$window")" = "Quarvel" ] || fail "window title is not Quarvel"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1200 ] && [ "$HEIGHT" = 800 ] || fail "window is ${WIDTH}x${HEIGHT}, expected 1200x800"

# Where no widget stands the theme's window background shows.
[ "$(pixel 600 796)" = "23,23,28" ] || fail "background is not (23, 23, 28)"

# Overview (x 400..500) carries the active blue; Folders (506..606) does not.
[ "$(pixel 404 18)" = "64,140,242" ] || fail "Overview button is not marked"
[ "$(pixel 510 18)" != "64,140,242" ] || fail "Folders button is marked at start"

click_at 556 28
xdotool mousemove --window "$window" 600 600
wait_for_pixel 510 18 "64,140,242" "the mark did not move to Folders"
[ "$(pixel 404 18)" != "64,140,242" ] || fail "Overview is still marked after clicking Folders"

close_and_expect_exit 0
[ ! -e "$work/cwd/imgui.ini" ] || fail "imgui.ini was written"
echo "PASS: $test_name"
