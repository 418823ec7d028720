#!/usr/bin/env bash
# On a screen of twice the usual density (an X server whose Xft.dpi is 192,
# as desktops set it), the window opens twice as large where the screen has
# room, never larger than the screen, and draws its text twice as tall as on
# an ordinary screen. Screenshots of both are kept among the artifacts.
test_name=dense_screen
source "$(dirname "$0")/lib.sh"

# The height of the window's title text ("Quarvel", top left): the rows of
# the area $1 x $2 at the corner that hold a bright pixel.
title_height() {
    convert "$work/shot.png" -crop "$1x$2+0+0" +repage -colorspace Gray -threshold 50% -trim \
        -format "%h" info:
}

start_program
screenshot || fail "no screenshot"
keep_screenshot dense_screen-96dpi
ordinary=$(title_height 120 45)
close_and_expect_exit 0
kill "$xvfb_pid" 2>/dev/null || true
wait "$xvfb_pid" 2>/dev/null || true

# The server is 1600 x 1000: at 192 dpi the window would be 2400 x 1600.
x_resources="Xft.dpi: 192"
first_frame_pixel=(600 910)
start_program
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window at 192 dpi: ${WIDTH} x ${HEIGHT} at ${X},${Y}"
[ "$WIDTH" -le 1600 ] && [ "$HEIGHT" -le 1000 ] || fail "the window (${WIDTH} x ${HEIGHT}) is larger than the screen"
[ "$WIDTH" -ge 1500 ] && [ "$HEIGHT" -ge 900 ] || fail "the window (${WIDTH} x ${HEIGHT}) does not grow with the density"
screenshot || fail "no screenshot"
keep_screenshot dense_screen-192dpi
dense=$(title_height 240 90)
echo "title text: ${ordinary} pixels tall at 96 dpi, ${dense} at 192 dpi"
[ $((dense * 10)) -ge $((ordinary * 18)) ] && [ $((dense * 10)) -le $((ordinary * 22)) ] ||
    fail "the text is ${dense} pixels tall at 192 dpi against ${ordinary} at 96 dpi, not twice"
# The bottom of the window is the main window's own background: the tabs fit.
wait_for_pixel 600 $((HEIGHT - 4)) "23,23,28" "the tab runs past the window's bottom"

close_and_expect_exit 0
