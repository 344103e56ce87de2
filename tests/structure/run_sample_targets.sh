#!/usr/bin/env bash
# scripts/run-sample builds only the program and the sample builder, with
# the configuration scripts/build gives a full build (so that scripts/test
# afterwards builds the rest in the same tree), and starts the program on
# the board the builder made. Run on a scratch copy of the two scripts,
# with cmake, the package check and the two programs as stand-ins that
# note how they were called; nothing is built and nothing installed.
#
#   bash tests/structure/run_sample_targets.sh <source-dir>
set -u
source_dir=${1:?usage: run_sample_targets.sh <source-dir>}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/daxor-run-sample.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

tree="$scratch/tree"
mkdir -p "$tree/scripts" "$tree/build" "$scratch/bin"
cp "$source_dir/scripts/run-sample" "$source_dir/scripts/build" "$tree/scripts/"
printf '#!/usr/bin/env bash\necho ensure-deps >>"$CALLS"\n' >"$tree/scripts/ensure-deps"
# Each stand-in notes its arguments and the directory it ran in.
printf '#!/usr/bin/env bash\necho "cmake [$(basename "$PWD")] $*" >>"$CALLS"\n' >"$scratch/bin/cmake"
printf '%s\n' '#!/usr/bin/env bash' 'echo "make_sample_board $*" >>"$CALLS"' \
    'printf "VP=%s\nDAXOR_DRIVES=C=%s;D=%s/cdrom\n" "$1/bbs" "$1" "$1"' >"$tree/build/make_sample_board"
printf '%s\n' '#!/usr/bin/env bash' \
    'echo "daxor [$(basename "$PWD")] $* VP=$VP DAXOR_DRIVES=$DAXOR_DRIVES" >>"$CALLS"' >"$tree/build/daxor"
chmod +x "$scratch/bin/cmake" "$tree/build/make_sample_board" "$tree/build/daxor"

run() {
    : >"$scratch/calls"
    (cd "$scratch" && CALLS="$scratch/calls" PATH="$scratch/bin:$PATH" bash "$@") >"$scratch/out" 2>&1 ||
        fail "$* failed: $(cat "$scratch/out")"
}

jobs=$(nproc)
configure="cmake [tree] -S . -B build -G Unix Makefiles -DCMAKE_BUILD_TYPE=RelWithDebInfo"
board="$tree/scratch/board"

run "$tree/scripts/run-sample"
expected=$(printf '%s\n' ensure-deps "$configure" \
    "cmake [tree] --build build -j$jobs --target daxor make_sample_board" \
    "make_sample_board $board" \
    "daxor [work]  VP=$board/bbs DAXOR_DRIVES=C=$board;D=$board/cdrom")
got=$(cat "$scratch/calls")
[ "$got" = "$expected" ] || fail "run-sample:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"

# scripts/build alone, as scripts/test and .ci/run call it: the same
# configuration, and every target.
run "$tree/scripts/build"
expected=$(printf '%s\n' ensure-deps "$configure" "cmake [tree] --build build -j$jobs")
got=$(cat "$scratch/calls")
[ "$got" = "$expected" ] || fail "build:"$'\n'"$got"$'\n'"expected:"$'\n'"$expected"

if [ "$failures" -ne 0 ]; then
    echo "run_sample_targets: $failures check(s) failed"
    exit 1
fi
echo "run_sample_targets: all checks passed"
