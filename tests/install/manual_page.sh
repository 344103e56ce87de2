#!/usr/bin/env bash
# The manual page daxor(1):
#  - man renders it without a warning, in a UTF-8 and in the C locale
#    (the latter on the ASCII device, where a missing glyph would warn);
#  - lexgrog finds its NAME line, so that whatis and apropos list it;
#  - its header carries the project's version;
#  - its synopsis names every command that `daxor --help` lists, so that a
#    new command cannot reach users without its page.
#
#   bash tests/install/manual_page.sh <daxor.1> <path-to-daxor> <version>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without man.
set -u

page=${1:?usage: manual_page.sh <daxor.1> <path-to-daxor> <version>}
daxor=${2:?usage: manual_page.sh <daxor.1> <path-to-daxor> <version>}
version=${3:?usage: manual_page.sh <daxor.1> <path-to-daxor> <version>}

if ! command -v man >/dev/null 2>&1; then
    echo "manual_page: man not installed, skipped"
    exit 77
fi

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings in $locale: $warnings"
done

if command -v lexgrog >/dev/null 2>&1; then
    name=$(lexgrog "$page")
    case "$name" in
        *'"daxor - '*) ;;
        *) fail "lexgrog finds no NAME line: $name" ;;
    esac
fi

th=$(grep -m1 '^\.TH ' "$page")
case "$th" in
    *"\"daxor $version\""*) ;;
    *) fail "the .TH line names another version than $version: $th" ;;
esac

# The rendered synopsis, from SYNOPSIS to the next section heading.
synopsis=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b |
    sed -n '/^SYNOPSIS/,/^[A-Z]/p')
commands=$("$daxor" --help | sed -n 's/^\(Usage:\)\{0,1\} *daxor \([^ ]\{1,\}\).*/\2/p')
[ -n "$commands" ] || fail "daxor --help lists no command"
for command in $commands; do
    grep -q -- "daxor $command" <<<"$synopsis" || fail "the synopsis lacks 'daxor $command'"
done

if [ "$failures" -ne 0 ]; then
    echo "manual_page: $failures check(s) failed"
    exit 1
fi
echo "manual_page: all checks passed"
