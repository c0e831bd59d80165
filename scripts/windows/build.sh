#!/usr/bin/env bash
# Cross-builds Brevon for Windows x86-64 with Debian's MinGW-w64 into build/win64: brevon.exe,
# brevon-demo.exe, brevonctl.exe, the catalogs and the test programs. The libraries come from
# scripts/windows/toolkit.sh (built once into the cache, then reused).
#   scripts/windows/build.sh [extra cmake options]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
brevon_ccache_env

toolkit=$(scripts/windows/toolkit.sh)
build=build/win64
# pkg-config finds libusb among the toolkit's .pc files, never the host's.
export PKG_CONFIG_LIBDIR="$toolkit/lib/pkgconfig"
export PKG_CONFIG_PATH=
start=$SECONDS
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/scripts/windows/mingw-w64-x86_64.cmake" \
  -DBREVON_WIN64_PREFIX="$toolkit" -DCMAKE_PREFIX_PATH="$toolkit" -DQT_HOST_PATH=/usr \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DCMAKE_BUILD_TYPE=Release -DBREVON_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j "${JOBS:-2}"
echo "built in $((SECONDS - start)) s: $build"
