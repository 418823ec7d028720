#!/usr/bin/env bash
# Start-up failures end the process with -1 (exit status 255) and no window,
# saying on standard error that no window could be opened and GLFW's reason:
# once when there is no display at all, once when the X server offers no
# OpenGL, so the window with its OpenGL 3.0 context cannot be made.
test_name=start_failure
source "$(dirname "$0")/lib.sh"

set +e
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY "$program") >"$work/nodisplay.log" 2>&1
code=$?
set -e
[ "$code" = 255 ] || fail "without a display the exit status is $code, expected 255"
# GLFW names the missing display in its reason.
grep -q '^quarvel: cannot open a window: .*DISPLAY' "$work/nodisplay.log" ||
    { cat "$work/nodisplay.log" >&2; fail "without a display nothing said why"; }

start_xvfb -extension GLX
set +e
(cd "$work" && timeout 60 "$program") >"$work/noglx.log" 2>&1
code=$?
set -e
[ "$code" = 255 ] || { cat "$work/noglx.log" >&2; fail "without OpenGL the exit status is $code, expected 255"; }
grep -q '^quarvel: cannot open a window: ..' "$work/noglx.log" ||
    { cat "$work/noglx.log" >&2; fail "without OpenGL nothing said why"; }
[ ! -e "$work/imgui.ini" ] || fail "imgui.ini was written"
echo "PASS: $test_name"
