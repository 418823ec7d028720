#!/usr/bin/env bash
# The folder map zoomed by a click on a folder and back by the breadcrumb,
# in the real program: a click on the larger folder's label fills the map
# with what it holds, and a click on the root's name above the map shows
# the whole tree again. Screenshots of the three states are kept among the
# artifacts.
test_name=map_zoom
source "$(dirname "$0")/lib.sh"

# Two folders side by side on the map: media (three folders of films) on
# the left three quarters, documents on the right quarter. All sparse.
tree=$work/tree
for i in 1 2 3; do
    mkdir -p "$tree/media/album$i"
    truncate -s 30M "$tree/media/album$i/film.mp4"
done
mkdir -p "$tree/documents"
truncate -s 30M "$tree/documents/report.pdf"
program_args=("$tree")

start_program
xdotool mousemove --window "$window" 600 796
wait_for_map 2
sleep 1

# Right of the media folder, in the documents folder's tile.
probe=(1100 450)
whole=$(pixel "${probe[@]}")
keep_screenshot map_zoom-whole
echo "documents' tile before the zoom: $whole"

# The media folder's label, in the band along the top of its tile.
click_at 560 119
xdotool mousemove --window "$window" 600 796
zoomed=""
for _ in $(seq 50); do
    zoomed=$(pixel "${probe[@]}")
    [ "$zoomed" != "$whole" ] && [ "$zoomed" != none ] && break
    sleep 0.1
done
keep_screenshot map_zoom-media
echo "the same place zoomed into media: $zoomed"
[ "$zoomed" != "$whole" ] || fail "a click on the media folder did not zoom the map into it"
# The breadcrumb names the way there: text right of the root's name.
crumb=$(bright_pixels 481 90 700 14)
echo "bright pixels in the breadcrumb: $crumb"
[ "$crumb" -gt 100 ] || fail "no breadcrumb above the zoomed map"

# The root's name, the first part of the breadcrumb.
click_at 490 97
xdotool mousemove --window "$window" 600 796
wait_for_pixel "${probe[@]}" "$whole" "the breadcrumb's root did not show the whole tree again"
screenshot || fail "no screenshot"
keep_screenshot map_zoom-back

close_and_expect_exit 0
echo "PASS: $test_name"
