#!/usr/bin/env bash
# scripts/run installs what building and running the programs needs and
# nothing only the tests, the packages or the Windows build need, while
# scripts/test installs all of it. Both run here on a machine made to look
# bare: dpkg-query knows no package, and apt-get notes what it is asked to
# install and then fails, which ends either script before it builds.
# Argument: the repository.
set -uo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/stand-ins" "$work/cwd"
printf '#!/bin/sh\nexit 1\n' >"$work/stand-ins/dpkg-query"
printf '#!/bin/sh\n[ "$1" = install ] || exit 0\nshift\necho "$*" >>"%s/installed"\nexit 1\n' "$work" \
    >"$work/stand-ins/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$work/stand-ins/sudo"
printf '#!/bin/sh\necho "cmake $*" >>"%s/built"\nexit 1\n' "$work" >"$work/stand-ins/cmake"
chmod +x "$work"/stand-ins/*

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# packages SCRIPT: the packages the script asks apt-get for, one a line.
packages() {
    rm -f "$work/installed"
    (cd "$work/cwd" && PATH="$work/stand-ins:$PATH" "$top/scripts/$1") >/dev/null 2>&1
    [ -e "$work/built" ] && fail "$1 went on to build"
    [ -e "$work/installed" ] || { fail "$1 asked apt-get for nothing"; return; }
    tr ' ' '\n' <"$work/installed" | grep -v '^-' | grep -v '^$'
}

run_packages=$(packages run)
test_packages=$(packages test)
for needed in g++ cmake libglfw3-dev libgl-dev nlohmann-json3-dev; do
    grep -qxF "$needed" <<<"$run_packages" || fail "scripts/run does not install $needed"
    grep -qxF "$needed" <<<"$test_packages" || fail "scripts/test does not install $needed"
done
for test_only in wine64 g++-mingw-w64-x86-64-posix lintian libgtest-dev libbenchmark-dev xvfb clang-format; do
    grep -qxF "$test_only" <<<"$run_packages" && fail "scripts/run installs $test_only"
    grep -qxF "$test_only" <<<"$test_packages" || fail "scripts/test does not install $test_only"
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: scripts/run installs $(wc -l <<<"$run_packages") packages, scripts/test $(wc -l <<<"$test_packages")"
