#!/usr/bin/env bash
# Start-up of brevon-demo.exe under Wine on Xvfb against the bare Qt window built the same way
# (bench_bare_window.exe): each is started RUNS times (default 5) until its first paint, and the
# medians of the wall-clock times and their ratio are printed. Run scripts/windows/package.sh
# first: the demo runs from the folder a user unpacks.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${RUNS:-5}
stage=$(ls -d build/win64/dist/Brevon-*-win64 | head -1)
source scripts/windows/wine.sh
brevon_wine_env
export BREVON_DEMO_FIRST_PAINT_EXIT=1
cp build/win64/bench/program/bench_bare_window.exe "$stage/"
trap 'rm -f "$stage/bench_bare_window.exe"' EXIT
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  cd "$1"; runs=$2
  wine bench_bare_window.exe >/dev/null 2>&1   # a warm prefix and file cache for both
  median() { sort -n | awk "{ v[NR] = \$1 } END { print v[int((NR + 1) / 2)] }"; }
  measure() {
    for i in $(seq "$runs"); do
      t0=$(date +%s%N); timeout 120 wine "$1" >/dev/null 2>&1; t1=$(date +%s%N)
      echo $(( (t1 - t0) / 1000000 ))
    done | median
  }
  bare=$(measure bench_bare_window.exe)
  demo=$(measure brevon-demo.exe)
  echo "bare Qt window: ${bare} ms, brevon-demo: ${demo} ms (medians of $runs), ratio $(awk "BEGIN { printf \"%.2f\", $demo / $bare }")"
' _ "$stage" "$runs"
