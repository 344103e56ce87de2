#!/usr/bin/env bash
# `cmake --install` into a fresh prefix:
#  - installs exactly bin/daxor, bin/daxor-sample-board and
#    share/man/man1/daxor.1 (no test, benchmark or fuzz target);
#  - the installed daxor runs and prints the project's version, and the
#    installed builder's usage and messages name it daxor-sample-board;
#  - the installed builder writes a board that the installed daxor opens
#    with the settings the builder prints, away from the source tree;
#  - the page installed is the page of the source tree.
#
#   bash tests/install/prefix.sh <cmake> <build-dir> <source-dir> <version>
#
# Exit 0 when all checks pass, 1 when one fails.
set -u

cmake=${1:?usage: prefix.sh <cmake> <build-dir> <source-dir> <version>}
builddir=${2:?usage: prefix.sh <cmake> <build-dir> <source-dir> <version>}
sourcedir=${3:?usage: prefix.sh <cmake> <build-dir> <source-dir> <version>}
version=${4:?usage: prefix.sh <cmake> <build-dir> <source-dir> <version>}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! "$cmake" --install "$builddir" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log"
    echo "prefix: cmake --install failed"
    exit 1
fi

installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
expected=$(printf '%s\n' bin/daxor bin/daxor-sample-board share/man/man1/daxor.1)
[ "$installed" = "$expected" ] || fail "installed files:"$'\n'"$installed"$'\n'"expected:"$'\n'"$expected"

for program in daxor daxor-sample-board; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

got=$("$prefix/bin/daxor" --version 2>&1)
[ "$got" = "daxor $version" ] || fail "daxor --version printed '$got'"
# The builder names itself as installed, in its usage and its messages.
got=$("$prefix/bin/daxor-sample-board" --help 2>&1 | head -n 1)
[[ "$got" == "usage: daxor-sample-board "* ]] || fail "daxor-sample-board --help begins '$got'"
got=$("$prefix/bin/daxor-sample-board" 2>&1 | head -n 1)
[ "$got" = "daxor-sample-board: no directory given" ] || fail "daxor-sample-board without DIR said '$got'"

cmp -s "$sourcedir/docs/daxor.1" "$prefix/share/man/man1/daxor.1" ||
    fail "share/man/man1/daxor.1 differs from docs/daxor.1"

# A board from the installed builder, opened by the installed program from
# a directory outside both trees; list reads every area it holds.
mkdir -p "$scratch/try"
if output=$(cd "$scratch/try" && "$prefix/bin/daxor-sample-board" board); then
    mapfile -t settings <<<"$output"
    listing=$(cd "$scratch/try" && env -u BBS -u VP "${settings[@]}" PATH="$prefix/bin:/usr/bin:/bin" daxor list 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "daxor list on the sample board ended with $status: $listing"
    areas=$(($(wc -l <<<"$listing") - 1))
    dat=$(find "$scratch/try/board" -name FAREAS.DAT | head -n 1)
    records=$(($(stat -c %s "$dat") / 411))
    [ "$areas" -eq "$records" ] && [ "$areas" -gt 0 ] ||
        fail "daxor list gave $areas areas of the sample board's $records"
else
    fail "daxor-sample-board failed"
fi

if [ "$failures" -ne 0 ]; then
    echo "prefix: $failures check(s) failed"
    exit 1
fi
echo "prefix: all checks passed"
