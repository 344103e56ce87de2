#!/usr/bin/env bash
# lintian, Debian's own check of a package, on the package that `cpack -G
# DEB` builds from the build directory: it must report no error. Its
# warnings are shown, and do not fail the test.
#
#   bash tests/install/lintian.sh <cpack> <build-dir> <version>
#
# Exit 0 when lintian reports no error, 1 when it does or the package cannot
# be built, 77 (skipped) without lintian or dpkg-dev.
set -u

cpack=${1:?usage: lintian.sh <cpack> <build-dir> <version>}
builddir=${2:?usage: lintian.sh <cpack> <build-dir> <version>}
version=${3:?usage: lintian.sh <cpack> <build-dir> <version>}

for tool in lintian dpkg dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "lintian: $tool not installed, skipped"
        exit 77
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-lintian.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! (cd "$builddir" && "$cpack" -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "lintian: cpack failed"
    exit 1
fi
deb="$scratch/out/daxor_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$scratch/out"; echo "lintian: no $(basename "$deb")"; exit 1; }

# Every tag of error or warning level, one a line ("E: daxor: tag [file]").
# lintian ends with 2 both for an error it found and when it could not
# look at the package; the report tells them apart.
lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/report" 2>"$scratch/stderr"
status=$?
cat "$scratch/report"
errors=$(grep -c '^E: ' "$scratch/report")
if [ "$errors" -ne 0 ]; then
    echo "lintian: $errors error(s) in $(basename "$deb")"
    exit 1
fi
if [ "$status" -ne 0 ]; then
    cat "$scratch/stderr"
    echo "lintian: lintian ended with $status"
    exit 1
fi
echo "lintian: no error in $(basename "$deb")"
