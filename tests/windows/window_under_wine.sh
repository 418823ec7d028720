#!/usr/bin/env bash
# quarvel.exe under Wine in a private X server: the window "Quarvel" of
# 1200x800 opens, a click on "Scan C:\ Drive" scans the Wine prefix's C:
# drive and the folder map appears, and closing the window exits with 0.
# Arguments: quarvel.exe, the Wine prefix, the folder for screenshots.
exe=$(realpath "$1")
prefix=$(realpath -m "$2")
artifacts=$(realpath -m "$3")
mkdir -p "$artifacts"
runner=$artifacts/run-quarvel-under-wine
closer=$artifacts/close-wine-window
top=$(cd "$(dirname "$0")/../.." && pwd)
printf '#!/bin/sh\nexec "%s" "%s" "%s"\n' "$top/scripts/wine-run" "$prefix" "$exe" >"$runner"
# Alt+F4, which Windows turns into the close request a window manager sends.
printf '#!/bin/sh\nxdotool windowfocus --sync "$1" key alt+F4\n' >"$closer"
chmod +x "$runner" "$closer"

test_name=wine_scan_of_c
set -- "$runner" "$closer" "$artifacts"
source "$(dirname "$0")/../window/lib.sh"

start_program

geometry=$(xdotool getwindowgeometry "$window" | sed -nE 's/^ *Geometry: ([0-9]+x[0-9]+).*/\1/p')
echo "window geometry: $geometry"
[ "$geometry" = 1200x800 ] || fail "the window is $geometry, not 1200x800"

# The scan button spans the left pane; the two half-width buttons above it
# leave a gap in the middle, at x 235.
button="51,51,64"
button_y=$(first_row_of_color 235 60 400 "$button")
[ -n "$button_y" ] || fail "no scan button in the left pane"
screenshot || fail "no screenshot"
keep_screenshot wine-before-scan
click_at 235 $((button_y + 10))
xdotool mousemove --window "$window" 600 796

wait_for_map 5
sleep 1
screenshot || fail "no screenshot"
keep_screenshot wine-after-scan
samples=$(convert "$work/shot.png" -crop 660x620+505+110 +repage -sample "12x12!" -depth 8 txt:- |
          sed -nE 's/^[0-9]+,[0-9]+: \(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/p')
uncovered=$(grep -cx "$pane_background" <<<"$samples" || true)
echo "map samples: $(wc -l <<<"$samples"), uncovered: $uncovered"
[ "$uncovered" -eq 0 ] || fail "$uncovered map samples show the empty pane"

close_and_expect_exit 0
echo "PASS: $test_name"
