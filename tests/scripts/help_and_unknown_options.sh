#!/usr/bin/env bash
# Every script in scripts/ and bench/, and every program given after the
# repository, answers --help with its usage (status 0) and refuses an option
# it does not know (status 2), in both cases before doing anything: no
# command that installs, builds, formats or starts a server runs (each is a
# tripwire here), and nothing appears in the folder it is started in.
# Arguments: the repository, then the programs.
set -uo pipefail
top=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tripwires" "$work/cwd"
for name in cmake make apt-get sudo dpkg-query clang-format git Xvfb wine wine64 xdotool faketime; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/tripped"\nexit 1\n' "$name" "$work" >"$work/tripwires/$name"
    chmod +x "$work/tripwires/$name"
done

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check COMMAND...: runs it once with --help and once with --bogus.
check() {
    local status
    (cd "$work/cwd" && PATH="$work/tripwires:$PATH" "$@" --help) >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 0 ] || fail "$* --help: status $status: $(head -n3 "$work/err")"
    [ -s "$work/out" ] || fail "$* --help: no usage on standard output"
    (cd "$work/cwd" && PATH="$work/tripwires:$PATH" "$@" --bogus) >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] || fail "$* --bogus: status $status, expected 2"
    [ -s "$work/err" ] || fail "$* --bogus: nothing said on standard error"
    if [ -e "$work/tripped" ]; then
        fail "$*: ran $(head -n3 "$work/tripped" | tr '\n' ';')"
        rm -f "$work/tripped"
    fi
    if [ -n "$(ls -A "$work/cwd")" ]; then
        fail "$*: left $(ls -A "$work/cwd" | head -n3 | tr '\n' ' ')in the folder it started in"
        rm -rf "${work:?}/cwd" && mkdir "$work/cwd"
    fi
}

count=0
for script in "$top"/scripts/* "$top"/bench/*; do
    [ -f "$script" ] && [ -x "$script" ] || continue
    check "$script"
    count=$((count + 1))
done
[ "$count" -ge 10 ] || fail "only $count scripts found in $top"
for program in "$@"; do
    check "$program"
done
[ "$failures" -eq 0 ] || exit 1
echo "PASS: $count scripts and $# programs"
