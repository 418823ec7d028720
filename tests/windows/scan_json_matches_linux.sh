#!/usr/bin/env bash
# quarvel-scan.exe under Wine and the Linux build's quarvel-scan scan the same
# fixture folder (names in several scripts, a large file, a hard link) and
# print the same JSON, apart from the path separators, the drive letter under
# which Wine shows the machine's own files, the line end of a Windows console
# program's text output, and what follows from each system's listing order:
# Wine lists a folder sorted by name, Linux file systems in an order of their
# own, so siblings are compared sorted by name and the large-file entry of the
# hard-linked file may carry either of its two names; the programs' category
# has each system's own label.
# Arguments: quarvel-scan.exe, the Linux quarvel-scan, the Wine prefix.
set -euo pipefail
exe=$1
linux_scan=$2
prefix=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
fixture=$(mktemp -d "${TMPDIR:-/tmp}/quarvel-json-XXXXXX")
trap 'rm -rf "$fixture"' EXIT

mkdir -p "$fixture/Données/sous" "$fixture/日本語" "$fixture/emoji_😀" "$fixture/plain" "$fixture/Ελληνικά"
truncate -s 1000 "$fixture/Données/rapport.PDF"
truncate -s 1500 "$fixture/Données/sous/café.jpg"
truncate -s 2000 "$fixture/日本語/ファイル.txt"
truncate -s 3000 "$fixture/emoji_😀/😀.mp3"
truncate -s 60M "$fixture/plain/big.iso"
ln "$fixture/plain/big.iso" "$fixture/plain/same-big.iso"
truncate -s 700 "$fixture/Ελληνικά/λέξη.docx"
truncate -s 4500 "$fixture/plain/setup.exe"

in_listing_independent_form() {
    jq -c 'def siblings_by_name: if type == "object" and has("children")
                                  then .children |= (map(siblings_by_name) | sort_by(.name))
                                  else . end;
           .tree |= siblings_by_name
           | .categories |= map(if .id == 0 then .label = "each system names its programs" else . end)
           | .largeFiles |= map(if (.path | test("/plain/(same-)?big[.]iso$"))
                                then .path = "either name of the linked file" else . end)'
}

# The whole fixture, and a folder of it whose own name is not ASCII.
for root in "$fixture" "$fixture/Données"; do
    linux_json=$("$linux_scan" --json --depth -1 "$root" | in_listing_independent_form)
    windows_root="Z:${root//\//\\}"
    windows_output=$("$top/scripts/wine-run" "$prefix" "$exe" --json --depth -1 "$windows_root")
    # In JSON text each backslash is written twice.
    windows_json=$(tr -d '\r' <<<"$windows_output" | sed -e 's|Z:\\\\|/|g' -e 's|\\\\|/|g')
    normalised=$(in_listing_independent_form <<<"$windows_json")
    if [ "$normalised" != "$linux_json" ]; then
        echo "FAIL: for $root the Windows build printed" >&2
        echo "$windows_output" >&2
        echo "the Linux build printed" >&2
        echo "$linux_json" >&2
        diff <(tr ',' '\n' <<<"$linux_json") <(tr ',' '\n' <<<"$normalised") >&2 || true
        exit 1
    fi
done
grep -q '/Données",' <<<"$linux_json" || { echo "FAIL: no UTF-8 name in the output" >&2; exit 1; }
echo "PASS: the same JSON from both builds ($(wc -c <<<"$linux_json") bytes)"
