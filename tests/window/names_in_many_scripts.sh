#!/usr/bin/env bash
# Folders named in Japanese, in Russian and literally "??????", six
# characters each, in the real window's folder tree: each row draws its own
# name, so no two rows look alike, and none is drawn as question marks.
# The fonts the rows need come from the system (the test set-up installs
# them). A screenshot of the tree is kept among the artifacts.
test_name=names_in_many_scripts
source "$(dirname "$0")/lib.sh"

tree=$work/tree
# Sizes set the rows' order, largest first.
names=("??????" "日本語のフォ" "Русско")
sizes=(3M 2M 1M)
for i in 0 1 2; do
    mkdir -p "$tree/${names[$i]}"
    truncate -s "${sizes[$i]}" "$tree/${names[$i]}/data.bin"
done
program_args=("$tree")

start_program

# A folder named on the command line is scanned at once.
wait_for_map 2
click_at 555 28
sleep 1
xdotool mousemove --window "$window" 900 700
sleep 0.5
screenshot || fail "no screenshot"
keep_screenshot names_in_many_scripts-folders

# The tree's rows begin under its heading, one every line of text and
# spacing (13 + 6 pixels); the name column runs from the indent to the size.
row_top() { echo $((91 + 19 * $1)); }
for i in 0 1 2; do
    convert "$work/shot.png" -crop "300x19+30+$(row_top "$i")" +repage "$work/row$i.png"
    [ "$(bright_pixels 30 "$(row_top "$i")" 300 19)" -gt 20 ] || fail "row $i (${names[$i]}) shows no name"
done
for pair in "0 1" "0 2" "1 2"; do
    set -- $pair
    differing=$(compare -metric AE "$work/row$1.png" "$work/row$2.png" null: 2>&1 || true)
    echo "rows $1 and $2 differ in $differing pixels"
    [ "${differing%% *}" -gt 20 ] || fail "the rows of '${names[$1]}' and '${names[$2]}' look alike"
done

close_and_expect_exit 0
