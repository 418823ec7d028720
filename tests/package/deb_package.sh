#!/usr/bin/env bash
# The Debian package made by cpack from a build: it unpacks into a throwaway
# root where quarvel-scan answers --version, declares its shared-library
# dependencies, carries a valid desktop entry, the icon and both manual
# pages, and lintian finds neither errors nor warnings in it.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >/dev/null) || fail "cpack could not make the package"
deb=$(ls "$work"/out/quarvel_*_amd64.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "no quarvel_<version>_amd64.deb made"
version=$(dpkg-deb -f "$deb" Version)

root=$work/root
dpkg-deb -x "$deb" "$root"
answer=$("$root/usr/bin/quarvel-scan" --version)
[ "$answer" = "quarvel-scan $version" ] || fail "installed quarvel-scan --version says '$answer', not 'quarvel-scan $version'"
answer=$("$root/usr/bin/quarvel" --version)
[ "$answer" = "quarvel $version" ] || fail "installed quarvel --version says '$answer'"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libglfw3 libfreetype6 libfontconfig1; do
    grep -q "$library" <<<"$depends" || fail "Depends does not name $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "xdg-utils" ] || fail "Recommends is '$recommends', not xdg-utils, which the hand-off to the file manager needs"

desktop-file-validate "$root/usr/share/applications/quarvel.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=quarvel %f' "$root/usr/share/applications/quarvel.desktop" || fail "the desktop entry does not open a folder"
grep -qx 'MimeType=inode/directory;' "$root/usr/share/applications/quarvel.desktop" || fail "the desktop entry is not offered for folders"
[ -s "$root/usr/share/icons/hicolor/scalable/apps/quarvel.svg" ] || fail "no icon"
for page in quarvel quarvel-scan; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | grep -qF "$page \\- " || fail "no manual page for $page"
done
[ -s "$root/usr/share/doc/quarvel/copyright" ] || fail "no copyright file"

findings=$(lintian --tag-display-limit 0 "$deb" 2>/dev/null | grep -E '^[EW]: ' || true)
[ -z "$findings" ] || fail "lintian: $findings"

echo "PASS: $(basename "$deb") ($version)"
