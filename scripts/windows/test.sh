#!/usr/bin/env bash
# Runs the cross-built test programs of build/win64 under Wine with ctest (each test program is
# listed and run through Wine, offscreen where it needs a window), then brevonctl.exe on the
# simulated adapter. Build first with scripts/windows/build.sh.
#   scripts/windows/test.sh [ctest options, e.g. -R Registry]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/win64
toolkit=$(scripts/windows/toolkit.sh --print) || {
  echo "no Windows toolkit: run scripts/windows/build.sh first" >&2; exit 1; }
source scripts/windows/wine.sh
brevon_wine_env
# The DLLs the programs import, and the Qt plugins, found where they lie.
export WINEPATH="$(winepath -w "$toolkit/bin")"
export QT_PLUGIN_PATH="$(winepath -w "$toolkit/plugins")"
export QT_QPA_PLATFORM=offscreen
start=$SECONDS
status=0
ctest --test-dir "$build" -j "${JOBS:-2}" --timeout 300 --output-on-failure "$@" || status=$?

echo
echo "== brevonctl.exe on the simulated adapter"
wine "$build/brevonctl.exe" --demo info || status=1
monitor=$(mktemp)
wine "$build/brevonctl.exe" --demo monitor --csv --duration 2 > "$monitor" || status=1
head -5 "$monitor"
echo "... $(grep -c '^[0-9]' "$monitor") rows in 2 s"
rm -f "$monitor"
echo "under Wine in $((SECONDS - start)) s"
exit $status
