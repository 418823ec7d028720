#!/usr/bin/env bash
# A real scan from the real program, of a tree made here, then the three
# views of its results: the folder map filling its area with category
# colours, rows in the Large Files table and in the folder tree. Screenshots
# of all three are kept among the artifacts.
test_name=views_after_scan
source "$(dirname "$0")/lib.sh"

# A few thousand files in folders each made mostly of one category, so the
# map shows several colours, and one above 50 MB, so the Large Files table
# has a row. All are sparse: they cost no disk space.
tree=$work/tree
# make_files FOLDER EXTENSION SIZE COUNT
make_files() {
    local folder=$tree/$1 files=() n
    mkdir -p "$folder"
    for n in $(seq "$4"); do
        files+=("$folder/file$n.$2")
    done
    truncate -s "$3" "${files[@]}"
}
for i in 1 2 3 4 5 6; do
    make_files "media/album$i" mp4 $((i * 3))M 100
    make_files "programs/tool$i" exe $((i * 2))M 100
    make_files "documents/folder$i" pdf ${i}M 100
    make_files "logs/day$i" log $((i * 700))K 100
    make_files "data/set$i" dat $((i * 400))K 100
done
truncate -s 60M "$tree/media/quarvel-window-test.iso"
program_args=("$tree")

start_program

# A folder named on the command line is scanned at once.
xdotool mousemove --window "$window" 600 796

wait_for_map 2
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
