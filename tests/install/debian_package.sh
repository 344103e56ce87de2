#!/usr/bin/env bash
# The Debian package that `cpack -G DEB` builds from the build directory,
# looked at with dpkg-deb and never installed:
#  - its control fields: name, the project's version, this machine's
#    architecture, a maintainer, section utils, a short and a long
#    description, and Depends worked out from the libraries daxor links;
#  - its files: the two programs (0755, stripped), the manual page
#    compressed with gzip -9n (0644) with a link to it for the sample
#    builder, and in /usr/share/doc/daxor the machine-readable copyright
#    and the changelog (gzip -9n) of this version, signed by the package's
#    maintainer; nothing else;
#  - the packed daxor runs and prints the version, the packed builder's
#    usage names it as installed, and the packed page is the page of the
#    source tree.
#
#   bash tests/install/debian_package.sh <cpack> <build-dir> <source-dir> <version>
#
# Exit 0 when all checks pass, 1 when one fails, 77 (skipped) without
# dpkg-deb or dpkg-shlibdeps (dpkg-dev).
set -u

cpack=${1:?usage: debian_package.sh <cpack> <build-dir> <source-dir> <version>}
builddir=${2:?usage: debian_package.sh <cpack> <build-dir> <source-dir> <version>}
sourcedir=${3:?usage: debian_package.sh <cpack> <build-dir> <source-dir> <version>}
version=${4:?usage: debian_package.sh <cpack> <build-dir> <source-dir> <version>}

for tool in dpkg dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "debian_package: $tool not installed, skipped"
        exit 77
    fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The package and cpack's staging tree go to the scratch directory, so the
# build directory is only read.
if ! (cd "$builddir" && "$cpack" -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log"
    echo "debian_package: cpack failed"
    exit 1
fi

arch=$(dpkg --print-architecture)
deb="$scratch/out/daxor_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    ls "$scratch/out"
    echo "debian_package: no $(basename "$deb")"
    exit 1
fi

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = daxor ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"

description=$(field Description)
summary=$(head -n 1 <<<"$description")
[ -n "$summary" ] || fail "no short description"
[ "$(wc -l <<<"$description")" -gt 2 ] || fail "no long description: $description"
# A list separator of the build files leaking into the text.
grep -q ';' <<<"$(tail -n +2 <<<"$description")" && fail "the long description holds ';': $description"

# Every library daxor needs is owned by a package named in Depends.
depends=$(field Depends)
[ -n "$depends" ] || fail "Depends is empty"
# The package names alone, one a line: "libc6 (>= 2.34), libtinfo6" -> libc6, libtinfo6.
depended=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
mkdir -p "$scratch/root"
dpkg-deb --extract "$deb" "$scratch/root"
# dpkg knows a library by the name its package installed it under, which
# with a merged /usr may be the link, the file it names, or either without
# /usr.
owner_of() {
    local path=$1 resolved candidate
    resolved=$(readlink -f "$path")
    for candidate in "$path" "$resolved" "${resolved#/usr}" "/usr$path"; do
        dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 | grep . && return 0
    done
    return 1
}
needed=$(objdump -p "$scratch/root/usr/bin/daxor" 2>/dev/null | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "objdump finds no library that daxor needs"
for lib in $needed; do
    path=$(ldconfig -p | awk -v lib="$lib" '$1 == lib { print $NF; exit }')
    if ! owner=$(owner_of "$path"); then
        fail "no package holds $lib ($path)"
        continue
    fi
    grep -Fxq "$owner" <<<"$depended" || fail "Depends ($depends) lacks $owner, which holds $lib"
done

# Regular files with their modes, as dpkg would unpack them.
files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $1, $6, $7, $8 }' | sed 's/ *$//' | sort -k2)
expected=$(printf '%s\n' '-rwxr-xr-x ./usr/bin/daxor' '-rwxr-xr-x ./usr/bin/daxor-sample-board' \
    '-rw-r--r-- ./usr/share/doc/daxor/changelog.Debian.gz' '-rw-r--r-- ./usr/share/doc/daxor/copyright' \
    'lrwxrwxrwx ./usr/share/man/man1/daxor-sample-board.1.gz -> daxor.1.gz' \
    '-rw-r--r-- ./usr/share/man/man1/daxor.1.gz')
[ "$files" = "$expected" ] || fail "package files:"$'\n'"$files"$'\n'"expected:"$'\n'"$expected"

page="$scratch/root/usr/share/man/man1/daxor.1.gz"
if [ -f "$page" ]; then
    gzip -9n <"$sourcedir/docs/daxor.1" | cmp -s - "$page" ||
        fail "daxor.1.gz is not docs/daxor.1 compressed with gzip -9n"
fi

doc="$scratch/root/usr/share/doc/daxor"
if [ -f "$doc/copyright" ]; then
    [ "$(head -n 1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "copyright is not in the machine-readable format: $(head -n 1 "$doc/copyright")"
    grep -q '^Files: \*$' "$doc/copyright" || fail "copyright has no Files: * paragraph"
fi
if [ -f "$doc/changelog.Debian.gz" ]; then
    changelog=$(gzip -dc "$doc/changelog.Debian.gz")
    [[ "$(head -n 1 <<<"$changelog")" == "daxor ($version) "* ]] ||
        fail "the changelog's first entry is not of $version: $(head -n 1 <<<"$changelog")"
    grep -Fq -- " -- $(field Maintainer)  " <<<"$changelog" || fail "the changelog is not signed by $(field Maintainer)"
    gzip -dc "$doc/changelog.Debian.gz" | gzip -9n | cmp -s - "$doc/changelog.Debian.gz" ||
        fail "changelog.Debian.gz is not compressed with gzip -9n"
fi

for program in daxor daxor-sample-board; do
    binary="$scratch/root/usr/bin/$program"
    [ -f "$binary" ] || continue
    if readelf -S "$binary" 2>/dev/null | grep -Eq ' \.(symtab|debug_info) '; then
        fail "$program is not stripped"
    fi
done
got=$("$scratch/root/usr/bin/daxor" --version 2>&1)
[ "$got" = "daxor $version" ] || fail "the packed daxor --version printed '$got'"
got=$("$scratch/root/usr/bin/daxor-sample-board" --help 2>&1 | head -n 1)
[[ "$got" == "usage: daxor-sample-board "* ]] || fail "the packed daxor-sample-board --help begins '$got'"

if [ "$failures" -ne 0 ]; then
    echo "debian_package: $failures check(s) failed"
    exit 1
fi
echo "debian_package: all checks passed"
