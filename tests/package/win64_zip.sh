#!/usr/bin/env bash
# The Windows zip made by cpack from a Windows build: one folder holding the
# two programs and README.txt; the programs need no DLL that Windows lacks,
# and the unpacked quarvel-scan.exe answers --version under Wine.
# Arguments: the Windows build folder, the Wine prefix.
set -euo pipefail
build=$1
prefix=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && cpack -G ZIP -B "$work/out" >/dev/null) || fail "cpack could not make the zip"
zip=$(ls "$work"/out/quarvel-*-win64.zip 2>/dev/null | head -n1)
[ -n "$zip" ] || fail "no quarvel-<version>-win64.zip made"
version=$(basename "$zip" -win64.zip)
version=${version#quarvel-}
folder=quarvel-$version-win64

listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$folder/README.txt" "$folder/quarvel-scan.exe" "$folder/quarvel.exe")
[ "$listing" = "$expected" ] || fail "the zip holds $(tr '\n' ' ' <<<"$listing"), not $(tr '\n' ' ' <<<"$expected")"
unzip -q "$zip" -d "$work/unpacked"
unpacked=$work/unpacked/$folder

grep -q "Quarvel $version for Windows" "$unpacked/README.txt" || fail "README.txt does not name the version"
grep -q $'\r$' "$unpacked/README.txt" || fail "README.txt does not end its lines as Windows does"

answer=$("$top/scripts/wine-run" "$prefix" "$unpacked/quarvel-scan.exe" --version | tr -d '\r')
[ "$answer" = "quarvel-scan $version" ] || fail "the unpacked quarvel-scan.exe --version says '$answer', not 'quarvel-scan $version'"

# Windows has its own DLLs in system32 (Wine's prefix holds a stand-in for
# each); anything else would have to travel beside the programs.
system32=$prefix/drive_c/windows/system32
for program in quarvel.exe quarvel-scan.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$unpacked/$program" | sed -n 's/^\tDLL Name: //p'); do
        [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] ||
            fail "$program needs $dll, which Windows does not have"
    done
done
echo "PASS: $(basename "$zip") holds the two programs and README.txt, and needs nothing Windows lacks"
