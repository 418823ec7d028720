# Helpers for the real-window tests: a private X server, the program in it,
# screenshots and real input. Sourced by each test script, which sets
# `test_name` and calls `start_program` first.
set -euo pipefail

program=$1
send_close=$2
artifacts=$3
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=""
program_pid=""
extra_work=()   # more folders of the test's own, removed with $work
program_args=() # what the program is started with
x_resources=""  # X resources (as for xrdb) the server holds before the program starts
# A pixel of the main window's own background, which only a drawn frame shows.
first_frame_pixel=(600 796)
window=""
export LIBGL_ALWAYS_SOFTWARE=1

cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work" "${extra_work[@]}"
}
trap cleanup EXIT

# Fails the test, keeping a screenshot of the window (or of the screen) for a look.
fail() {
    echo "FAIL: $*" >&2
    local shot=$artifacts/$test_name-failure.png
    if [ -n "$window" ] && import -display "$DISPLAY" -window "$window" "$shot" 2>/dev/null; then
        echo "screenshot: $shot" >&2
    elif [ -n "${DISPLAY:-}" ] && import -display "$DISPLAY" -window root "$shot" 2>/dev/null; then
        echo "screenshot: $shot" >&2
    fi
    exit 1
}

# Starts a private X server; extra arguments go to Xvfb.
start_xvfb() {
    local displayfile=$work/display
    # No reset when the last client leaves, which would drop the resources.
    Xvfb -displayfd 9 -screen 0 1600x1000x24 -nolisten tcp -noreset "$@" 9>"$displayfile" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$displayfile" ] && break
        sleep 0.1
    done
    [ -s "$displayfile" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    export DISPLAY=:$(tr -d '\n' <"$displayfile")
    if [ -n "$x_resources" ]; then
        xrdb -nocpp -merge <<<"$x_resources" || fail "xrdb could not give the server its resources"
    fi
}

# Starts the program in an empty working folder and waits for its window.
start_program() {
    start_xvfb
    mkdir -p "$work/cwd"
    (cd "$work/cwd" && exec "$program" "${program_args[@]}") >"$work/program.log" 2>&1 &
    program_pid=$!
    for _ in $(seq 200); do
        window=$(xdotool search --onlyvisible --name '^Quarvel$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && break
        kill -0 "$program_pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended before its window appeared"; }
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled Quarvel appeared"
    # The window exists before its first frame is drawn: wait for the theme's background.
    wait_for_pixel "${first_frame_pixel[0]}" "${first_frame_pixel[1]}" "23,23,28" "the first frame was never drawn"
}

# Takes a screenshot of the window into $work/shot.png. A busy machine can
# make the capture fail now and then, so it is tried a few times.
screenshot() {
    rm -f "$work/shot.png"
    for _ in $(seq 20); do
        import -display "$DISPLAY" -window "$window" "$work/shot.png" 2>/dev/null && return 0
        sleep 0.2
    done
    return 1
}

# Prints "r,g,b" of the pixel at window coordinates (x, y) in a fresh
# screenshot, or "none" when no screenshot could be taken.
pixel() {
    if ! screenshot; then
        echo none
        return 0
    fi
    convert "$work/shot.png" -format "%[pixel:p{$1,$2}]" info: | sed -E 's/^s?rgba?\(([0-9]+),([0-9]+),([0-9]+).*/\1,\2,\3/'
}

wait_for_pixel() {
    local x=$1 y=$2 want=$3 why=$4 got=""
    for _ in $(seq 100); do
        got=$(pixel "$x" "$y")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$why: pixel ($x, $y) is $got, expected $want"
}

# The right pane's background, which the folder map covers once a scan has
# published its tree.
pane_background="31,31,38"

# Waits up to $1 minutes for the folder map, which takes the right pane's
# area (x 480 to 1188, from y 91 for 672 pixels) once the scan has published
# its tree. A busy machine may make even a small scan take a while.
wait_for_map() {
    local minutes=$1 got
    for _ in $(seq $((minutes * 60))); do
        got=$(pixel 834 420)
        if [ "$got" != "$pane_background" ] && [ "$got" != none ]; then
            return 0
        fi
        sleep 1
    done
    fail "the folder map did not appear within $minutes minutes"
}

# Milliseconds since some fixed moment, for deadlines.
now_ms() {
    echo $(( $(date +%s%N) / 1000000 ))
}

# Waits until the pixel at ($1, $2) shows $3 ("r,g,b"), looking again and
# again until $4 milliseconds after the moment $5 (from now_ms); fails with
# $6 when it never did.
wait_for_pixel_until() {
    local x=$1 y=$2 want=$3 limit=$4 since=$5 why=$6 got
    while :; do
        got=$(pixel "$x" "$y")
        [ "$got" = "$want" ] && return 0
        [ $(( $(now_ms) - since )) -lt "$limit" ] || fail "$why: pixel ($x, $y) is $got, expected $want"
    done
}

click_at() {
    xdotool mousemove --window "$window" "$1" "$2"
    sleep 0.2
    xdotool click 1
}

# Asks the window to close as a window manager would and expects a clean exit.
close_and_expect_exit() {
    local want=$1
    "$send_close" "$window"
    local code=""
    for _ in $(seq 300); do
        if ! kill -0 "$program_pid" 2>/dev/null; then
            set +e
            wait "$program_pid"
            code=$?
            set -e
            break
        fi
        sleep 0.1
    done
    program_pid=""
    [ -n "$code" ] || fail "the program did not end after the close request"
    [ "$code" = "$want" ] || { cat "$work/program.log" >&2; fail "exit code $code, expected $want"; }
}

# Prints the first y from $2 up to $3 at which the pixel in column $1 has the
# colour $4 ("r,g,b"), in a fresh screenshot; prints nothing when none has.
first_row_of_color() {
    local x=$1 from=$2 to=$3 want=$4
    screenshot || return 0
    convert "$work/shot.png" -crop "1x$((to - from))+$x+$from" +repage -depth 8 txt:- |
        sed -nE 's/^0,([0-9]+): \(([0-9]+),([0-9]+),([0-9]+).*/\1 \2,\3,\4/p' |
        awk -v want="$want" -v from="$from" 'found == "" && $2 == want { found = from + $1 } END { if (found != "") print found }'
}

# Prints how many pixels of the area $3 x $4 at ($1, $2) in the last
# screenshot are brighter than half grey: the pixels of drawn text.
bright_pixels() {
    convert "$work/shot.png" -crop "$3x$4+$1+$2" +repage -colorspace Gray -threshold 50% -format "%[fx:round(mean*w*h)]" info:
}

# Keeps the last screenshot among the artifacts as $1.png.
keep_screenshot() {
    cp "$work/shot.png" "$artifacts/$1.png"
    echo "screenshot: $artifacts/$1.png"
}
