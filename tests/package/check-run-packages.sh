#!/usr/bin/env bash
# What ./run and ./test would install on a fresh system, as they list it: ./run only what
# building and running the programs needs, none of the packages of the tests, the benchmarks,
# the fuzz targets or the Debian package; ./test all that its stages build with.
#   tests/package/check-run-packages.sh SOURCE_DIR
set -euo pipefail
source="$1"
source "$source/scripts/packages.sh"

status=0
fail() { echo "FAIL: $*"; status=1; }

run_list=$(BREVON_LIST_PACKAGES=1 "$source/run")
test_list=$(BREVON_LIST_PACKAGES=1 "$source/test")
echo "./run installs: $(echo $run_list)"

# The tools of the other purposes, and by name those a newcomer must never be given.
not_for_run=(
  "${BREVON_TEST_PACKAGES[@]}" "${BREVON_PACKAGING_PACKAGES[@]}" "${BREVON_FUZZ_PACKAGES[@]}"
  "${BREVON_BENCH_PACKAGES[@]}"
  googletest libgtest-dev libgmock-dev umockdev libumockdev-dev lintian appstream
  desktop-file-utils libbenchmark-dev clang llvm-14 libclang-rt-14-dev linux-perf xvfb
)
for p in $(printf '%s\n' "${not_for_run[@]}" | sort -u); do
  if grep -qx -- "$p" <<<"$run_list"; then
    fail "./run installs $p, which only other purposes need"
  fi
done
[ -n "$run_list" ] || fail "./run lists no package"
for p in "${BREVON_RUN_PACKAGES[@]}" "${BREVON_TEST_PACKAGES[@]}" "${BREVON_PACKAGING_PACKAGES[@]}"; do
  grep -qx -- "$p" <<<"$test_list" || fail "./test does not install $p"
done
# The support bundle is written with libzip: ./run builds with it.
grep -qx libzip-dev <<<"$run_list" || fail "./run does not install libzip-dev"

[ $status -eq 0 ] && echo "OK"
exit $status
