#!/usr/bin/env bash
# Two builds of the same source are the same bytes: quarvel-scan.exe and the
# copy linked again from the same sources into a folder of its own. Links a
# second apart would differ if the linker wrote the time, so the time field
# of the PE header is checked as well: it holds nothing. A Release build's
# programs hold no symbols either.
# Arguments: the program, the program linked again, and "stripped" for a
# Release build.
set -euo pipefail
program=$1
again=$2
release=${3:-}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

stamp=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^Time\/Date[[:space:]]*//p')
[ "$stamp" = "Thu Jan  1 00:00:00 1970" ] || fail "the PE header holds the time '$stamp'"
cmp "$program" "$again" || fail "two links of the same sources differ"
if [ "$release" = stripped ]; then
    symbols=$(x86_64-w64-mingw32-objdump -t "$program" | grep -c '^\[' || true)
    [ "$symbols" -eq 0 ] || fail "the program is not stripped: $symbols symbols"
fi
echo "PASS: $(basename "$program") is the same bytes twice, with no time in it${release:+ and no symbols}"
