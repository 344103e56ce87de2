#!/usr/bin/env bash
# The layer check must be able to fail: on scratch copies of the tree, each
# with one include that breaks a rule, it exits non-zero and names the
# file; on an untouched copy it passes.
#
#   bash tests/structure/check_layers_fails.sh <source-dir>
set -u
source_dir=${1:?usage: check_layers_fails.sh <source-dir>}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A copy of what the check reads: src/, the script and CMakeLists.txt.
fresh_copy() {
    rm -rf "$scratch/tree"
    mkdir -p "$scratch/tree/scripts"
    cp -r "$source_dir/src" "$scratch/tree/src"
    cp "$source_dir/scripts/check-layers" "$scratch/tree/scripts/"
    cp "$source_dir/CMakeLists.txt" "$scratch/tree/"
}

fresh_copy
if ! out=$(bash "$scratch/tree/scripts/check-layers" 2>&1); then
    fail "the untouched tree does not pass: $out"
fi

# file to spoil | the line added | what the message must name
cases=(
    "src/ui/dialogs.cpp|#include \"terminal/cp437.h\"|only src/platform speaks to the terminal"
    "src/terminal/cp437.cpp|#include \"ui/dialogs.h\"|from the layer above it"
    "src/data/area_file.cpp|#include \"ops/insert_area.h\"|from the layer above it"
    "src/ui/dialogs.cpp|#include <unistd.h>|system services belong to src/platform"
    "src/terminal/tty.cpp|#include \"platform/files.h\"|from the layer above it"
)
for c in "${cases[@]}"; do
    IFS='|' read -r file line want <<<"$c"
    fresh_copy
    printf '%s\n' "$line" >>"$scratch/tree/$file"
    if out=$(bash "$scratch/tree/scripts/check-layers" 2>&1); then
        fail "$file with $line: the check passed"
    elif ! grep -qF "$file" <<<"$out" || ! grep -qF "$want" <<<"$out"; then
        fail "$file with $line: the message does not say so: $out"
    else
        echo "ok: $file with $line is refused"
    fi
done

[ "$failures" -eq 0 ]
