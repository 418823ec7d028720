#!/usr/bin/env bash
# The real program, real input: a right click on a row of Large Files, "Move
# to Trash" in its menu and Enter in the confirmation move the file into the
# home trash (the test's own, on the same file system), and the row leaves
# the table without a rescan while the other stays.
test_name=trash_from_large_files
source "$(dirname "$0")/lib.sh"

tree=$work/tree
mkdir -p "$tree/videos" "$tree/docs"
truncate -s 70M "$tree/videos/holiday.mkv"
truncate -s 55M "$tree/docs/scan.pdf"
head -c 20000 /dev/zero >"$tree/docs/notes.txt"
export XDG_DATA_HOME=$work/share
program_args=("$tree")

start_program
wait_for_map 2

click_at 662 28 # Large Files
xdotool mousemove --window "$window" 600 796
sleep 1
screenshot || fail "no screenshot"
[ "$(bright_pixels 16 114 900 16)" -gt 30 ] || fail "no first row in Large Files"
[ "$(bright_pixels 16 133 900 16)" -gt 30 ] || fail "no second row in Large Files"

# The largest file is the first row; its menu opens where the mouse is, and
# its third item moves the file to the trash.
xdotool mousemove --window "$window" 200 122
sleep 0.3
xdotool click 3
sleep 0.5
click_at 250 174
sleep 0.5
screenshot || fail "no screenshot"
keep_screenshot trash_from_large_files-confirmation
[ -e "$tree/videos/holiday.mkv" ] || fail "the file went before the confirmation"
xdotool key Return

for _ in $(seq 50); do
    [ -e "$XDG_DATA_HOME/Trash/files/holiday.mkv" ] && break
    sleep 0.1
done
[ -e "$XDG_DATA_HOME/Trash/files/holiday.mkv" ] || fail "the file did not reach the trash"
[ ! -e "$tree/videos/holiday.mkv" ] || fail "the file is still where it was"
grep -qx "Path=$tree/videos/holiday.mkv" "$XDG_DATA_HOME/Trash/info/holiday.mkv.trashinfo" ||
    fail "the trash does not record where the file was"

xdotool mousemove --window "$window" 600 796
sleep 1
screenshot || fail "no screenshot"
keep_screenshot trash_from_large_files-after
[ "$(bright_pixels 16 114 900 16)" -gt 30 ] || fail "the other large file left the table too"
[ "$(bright_pixels 16 133 900 16)" -eq 0 ] || fail "the trashed file's row is still drawn"

close_and_expect_exit 0
echo "PASS: $test_name"
