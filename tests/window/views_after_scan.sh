#!/usr/bin/env bash
# A real scan of the system drive "/" from the real program, then the three
# views of its results: the folder map filling its area with category
# colours, rows in the Large Files table and in the folder tree. Screenshots
# of all three are kept among the artifacts.
test_name=views_after_scan
source "$(dirname "$0")/lib.sh"

# A file above 50 MB on the file system the scan of "/" walks, so the Large
# Files table has a row on any machine: sparse, so it costs no disk space.
# The scan never leaves the root's file system, and /tmp may be one of its
# own, so the file goes into the first writable folder mounted at "/".
root_folder=""
for candidate in "$artifacts" /var/tmp "${HOME:-/root}" /tmp; do
    if [ -d "$candidate" ] && [ -w "$candidate" ] &&
       [ "$(findmnt -n -o TARGET -T "$candidate")" = / ]; then
        root_folder=$candidate
        break
    fi
done
[ -n "$root_folder" ] || fail "no writable folder on the root file system for the large file"
big=$(mktemp -d "$root_folder/quarvel-window-test.XXXXXX")
extra_work+=("$big")
truncate -s 60M "$big/quarvel-window-test.iso"

start_program

button="51,51,64"

# The scan button is the first thing in the left pane drawn in the button colour.
button_y=$(first_row_of_color 230 60 400 "$button")
[ -n "$button_y" ] || fail "no scan button in the left pane"
click_at 230 $((button_y + 10))
xdotool mousemove --window "$window" 600 796

wait_for_map 15
sleep 1
screenshot || fail "no screenshot"
keep_screenshot views_after_scan-overview

# Sample the map area on a grid: every sample must be covered by a rectangle
# (the pane's own background nowhere), and the fills must show more than one colour.
samples=$(convert "$work/shot.png" -crop 660x620+505+110 +repage -sample "12x12!" -depth 8 txt:- |
          sed -nE 's/^[0-9]+,[0-9]+: \(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/p')
total=$(wc -l <<<"$samples")
uncovered=$(grep -cx "$pane_background" <<<"$samples" || true)
colours=$(sort -u <<<"$samples" | wc -l)
echo "map samples: $total, uncovered: $uncovered, distinct colours: $colours"
[ "$total" -eq 144 ] || fail "expected 144 samples of the map, got $total"
[ "$uncovered" -eq 0 ] || fail "$uncovered of $total map samples show the empty pane"
[ "$colours" -ge 3 ] || fail "the map shows only $colours colours"

# Large Files: the heading, the header row and at least one row of a path.
click_at 662 28
xdotool mousemove --window "$window" 600 796
sleep 1
screenshot || fail "no screenshot"
keep_screenshot views_after_scan-large-files
rows=$(bright_pixels 16 115 900 16)
echo "bright pixels in the first table row: $rows"
[ "$rows" -gt 30 ] || fail "no row drawn in the Large Files table"

# Folders: the tree's first rows carry folder names and sizes.
click_at 556 28
xdotool mousemove --window "$window" 600 796
sleep 1
screenshot || fail "no screenshot"
keep_screenshot views_after_scan-folders
rows=$(bright_pixels 16 88 580 60)
echo "bright pixels in the tree's first rows: $rows"
[ "$rows" -gt 100 ] || fail "no rows drawn in the folder tree"

close_and_expect_exit 0
echo "PASS: $test_name"
