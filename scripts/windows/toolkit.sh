#!/usr/bin/env bash
# Builds the third-party libraries Brevon links on Windows x86-64 from Debian 12's source
# packages, with Debian's MinGW-w64 cross compilers (posix threads): SQLite 3.40.1, Qt 6.4.2
# (qtbase: Core, Gui, Widgets, PrintSupport, Sql with SQLite), libusb 1.0.26, QCustomPlot 2.1.0,
# zlib 1.2.13 with libzip 1.7.3 (the support bundle) and GoogleTest 1.12.1, plus the MinGW
# runtime DLLs. They go into a cache folder outside the
# tree, named after the versions, and a complete folder is reused: only the first build pays
# (about 20 minutes on a quiet 2-core machine, over an hour beside other builds).
#
#   scripts/windows/toolkit.sh                  build what is missing, print the folder
#   scripts/windows/toolkit.sh --from TARBALL   start from a toolkit of this recipe already
#                                               built and packed (its brevon-win64/ folder),
#                                               and build only what it lacks
#   scripts/windows/toolkit.sh --print          print the folder and exit (1 when incomplete)
# Environment: BREVON_CACHE (default ~/.cache/brevon), JOBS (default 2), STEPS (a subset of
# "deps sources sqlite qtbase libusb qcustomplot zlib libzip gtest runtime", to redo some
# steps).
# Installing packages and adding the deb-src entries needs root.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
VERSIONS=qt6.4.2-sqlite3.40.1-usb1.0.26-qcp2.1.0-zip1.7.3-gtest1.12.1
CACHE=${BREVON_CACHE:-$HOME/.cache/brevon}
P=$CACHE/win64-$VERSIONS
WORK=$CACHE/win64-work
SRC=$WORK/src
B=$WORK/build
TC=$ROOT/scripts/windows/mingw-w64-x86_64.cmake
JOBS=${JOBS:-2}
NICE="nice -n 19"
HOST=x86_64-w64-mingw32
STAMP=$P/.complete
export BREVON_WIN64_PREFIX=$P

log() { echo "[$(date +%T)] $*" >&2; }
timed() { local t0=$SECONDS; "$@"; log "$1 took $((SECONDS - t0)) s"; }

from=""
case "${1:-}" in
  --print) [ -e "$STAMP" ] && { echo "$P"; exit 0; }; exit 1 ;;
  --from) from=$(realpath "$2") ;;
  "") ;;
  *) echo "usage: $0 [--from TARBALL | --print]" >&2; exit 2 ;;
esac

if [ -e "$STAMP" ] && [ -z "${STEPS:-}" ]; then
  echo "$P"
  exit 0
fi

# The packages the cross build needs, and deb-src entries for the same mirrors and suites as
# the deb entries, so that apt-get source finds Debian's sources.
step_deps() {
  local missing=() p
  for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools \
      binutils-mingw-w64-x86-64 cmake ninja-build qt6-base-dev qt6-base-dev-tools dpkg-dev \
      autoconf automake libtool make xz-utils tcl perl; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    log "adding deb-src entries beside the deb ones"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        > /etc/apt/sources.list.d/brevon-deb-src.sources
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list > /etc/apt/sources.list.d/brevon-deb-src.list
    fi
    apt-get update -qq
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

step_sources() {
  mkdir -p "$SRC"
  cd "$SRC"
  # The sources of the steps to run, those not fetched yet.
  local need=() step package
  for step in $steps; do
    case $step in
      sqlite) package=sqlite3 ;; qtbase) package=qt6-base ;; libusb) package=libusb-1.0 ;;
      qcustomplot) package=qcustomplot ;; gtest) package=googletest ;;
      zlib) package=zlib ;; libzip) package=libzip ;; *) continue ;;
    esac
    ls -d "$package"-*/ >/dev/null 2>&1 || need+=("$package")
  done
  # A security update whose source the mirror lacks falls back to the release's own version.
  local suite
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  for package in "${need[@]}"; do
    apt-get source "$package" || apt-get source "$package/$suite"
  done
}

# Locate the unpacked Debian source trees (version-independent)
qtsrc()  { ls -d "$SRC"/qt6-base-*/ | head -1; }
sqsrc()  { ls -d "$SRC"/sqlite3-*/ | head -1; }
usbsrc() { ls -d "$SRC"/libusb-1.0-*/ | head -1; }
qcpsrc() { ls -d "$SRC"/qcustomplot-*/ | head -1; }
gtestsrc() { ls -d "$SRC"/googletest-*/ | head -1; }
zlibsrc() { ls -d "$SRC"/zlib-*/ | head -1; }
zipsrc() { ls -d "$SRC"/libzip-*/ | head -1; }

step_sqlite() {
  # Debian's sqlite3 source has no amalgamation: generate sqlite3.c with its own build (host, needs tclsh).
  # SQLITE_ENABLE_COLUMN_METADATA is required by Qt's QSQLITE driver (sqlite3_column_table_name16).
  mkdir -p "$B/sqlite-gen" "$P/bin" "$P/lib/pkgconfig" "$P/include"
  cd "$B/sqlite-gen"
  $NICE "$(sqsrc)/configure" --disable-tcl
  $NICE make -j"$JOBS" sqlite3.c
  $NICE $HOST-gcc-posix -O2 -shared -o "$P/bin/sqlite3.dll" sqlite3.c \
    -DSQLITE_ENABLE_FTS5 -DSQLITE_ENABLE_JSON1 -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA \
    "-DSQLITE_API=__declspec(dllexport)" -Wl,--out-implib,"$P/lib/libsqlite3.dll.a"
  cp sqlite3.h sqlite3ext.h "$P/include/"
  cat > "$P/lib/pkgconfig/sqlite3.pc" <<'EOF'
prefix=${pcfiledir}/../..
exec_prefix=${prefix}
libdir=${exec_prefix}/lib
includedir=${prefix}/include

Name: SQLite
Description: SQL database engine
Version: 3.40.1
Libs: -L${libdir} -lsqlite3
Cflags: -I${includedir}
EOF
}

step_qtbase() {
  # Debian's dfsg tarball drops src/3rdparty/wintab (wintab.h), so tablet events are disabled.
  # Direct2D stays at its default (on): Qt 6.4 only compiles its DirectWrite font engine with it.
  $NICE cmake -G Ninja -S "$(qtsrc)" -B "$B/qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DBREVON_WIN64_PREFIX="$P" \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
    -DFEATURE_system_jpeg=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_doubleconversion=OFF \
    -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_testlib=OFF -DFEATURE_xml=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_gui=ON -DFEATURE_widgets=ON -DFEATURE_printsupport=ON \
    -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=ON \
    -DSQLite3_INCLUDE_DIR="$P/include" -DSQLite3_LIBRARY="$P/lib/libsqlite3.dll.a" \
    -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
    -DFEATURE_sql_db2=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF
  $NICE ninja -C "$B/qtbase" -j"$JOBS"
  $NICE ninja -C "$B/qtbase" install
}

step_libusb() {
  mkdir -p "$B/libusb"
  cd "$B/libusb"
  [ -x "$(usbsrc)/configure" ] || (cd "$(usbsrc)" && autoreconf -fi)
  $NICE "$(usbsrc)/configure" --host=$HOST CC=$HOST-gcc-posix CXX=$HOST-g++-posix \
    --prefix="$P" --disable-static --enable-shared
  $NICE make -j"$JOBS"
  make install
}

step_qcustomplot() {
  mkdir -p "$B/qcp-cmake"
  cat > "$B/qcp-cmake/CMakeLists.txt" <<'EOF'
# Builds QCustomPlot (Debian source package qcustomplot) as the shared library "qcustomplot-qt6"
cmake_minimum_required(VERSION 3.16)
project(QCustomPlotWin64 VERSION 2.1.0 LANGUAGES CXX)

set(QCP_SOURCE_DIR "" CACHE PATH "Folder holding qcustomplot.cpp/.h")
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_AUTOMOC ON)

find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets PrintSupport)

add_library(QCustomPlotQt6 SHARED ${QCP_SOURCE_DIR}/qcustomplot.cpp ${QCP_SOURCE_DIR}/qcustomplot.h)
set_target_properties(QCustomPlotQt6 PROPERTIES OUTPUT_NAME qcustomplot-qt6 PREFIX "")
target_compile_definitions(QCustomPlotQt6 PRIVATE QCUSTOMPLOT_COMPILE_LIBRARY
                                          INTERFACE QCUSTOMPLOT_USE_LIBRARY)
target_include_directories(QCustomPlotQt6 INTERFACE $<INSTALL_INTERFACE:include>)
target_link_libraries(QCustomPlotQt6 PUBLIC Qt6::Widgets Qt6::PrintSupport)

install(TARGETS QCustomPlotQt6 EXPORT QCustomPlotQt6Targets
        RUNTIME DESTINATION bin LIBRARY DESTINATION lib ARCHIVE DESTINATION lib)
install(FILES ${QCP_SOURCE_DIR}/qcustomplot.h DESTINATION include)
install(EXPORT QCustomPlotQt6Targets NAMESPACE QCustomPlotQt6::
        DESTINATION lib/cmake/QCustomPlotQt6)
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6Config.cmake
"include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Widgets PrintSupport)
include(\${CMAKE_CURRENT_LIST_DIR}/QCustomPlotQt6Targets.cmake)
")
include(CMakePackageConfigHelpers)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6ConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6Config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/QCustomPlotQt6ConfigVersion.cmake
        DESTINATION lib/cmake/QCustomPlotQt6)
EOF
  $NICE cmake -G Ninja -S "$B/qcp-cmake" -B "$B/qcustomplot" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DBREVON_WIN64_PREFIX="$P" -DQT_HOST_PATH=/usr \
    -DCMAKE_PREFIX_PATH="$P" -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release \
    -DQCP_SOURCE_DIR="$(qcpsrc)"
  $NICE ninja -C "$B/qcustomplot" -j"$JOBS"
  ninja -C "$B/qcustomplot" install
}


# zlib as zlib1.dll with its import library, by its own CMake build (Debian's source has no
# win32 makefile); libzip's build finds it by CMake's FindZLIB.
step_zlib() {
  # The DLL's version resource lives in win32/, which Debian's source leaves out: a bare one
  # stands for it.
  mkdir -p "$(zlibsrc)/win32"
  [ -s "$(zlibsrc)/win32/zlib1.rc" ] \
    || printf '1 VERSIONINFO\nFILEVERSION 1,2,13,0\nPRODUCTVERSION 1,2,13,0\nBEGIN\nEND\n' \
      > "$(zlibsrc)/win32/zlib1.rc"
  $NICE cmake -G Ninja -S "$(zlibsrc)" -B "$B/zlib" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DBREVON_WIN64_PREFIX="$P" \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release
  $NICE ninja -C "$B/zlib" -j"$JOBS" zlib
  ninja -C "$B/zlib" install
}

# libzip on zlib alone: no other compression, no encryption.
step_libzip() {
  $NICE cmake -G Ninja -S "$(zipsrc)" -B "$B/libzip" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DBREVON_WIN64_PREFIX="$P" -DCMAKE_PREFIX_PATH="$P" \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_COMMONCRYPTO=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  $NICE ninja -C "$B/libzip" -j"$JOBS"
  ninja -C "$B/libzip" install
}

# GoogleTest and GoogleMock as static libraries, with their CMake package.
step_gtest() {
  $NICE cmake -G Ninja -S "$(gtestsrc)" -B "$B/googletest" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" -DBREVON_WIN64_PREFIX="$P" \
    -DCMAKE_INSTALL_PREFIX="$P" -DCMAKE_BUILD_TYPE=Release \
    -Dgtest_disable_pthreads=OFF -DBUILD_SHARED_LIBS=OFF
  $NICE ninja -C "$B/googletest" -j"$JOBS"
  ninja -C "$B/googletest" install
}

# The MinGW runtime every C++ program of this toolchain imports.
step_runtime() {
  local gccdir
  gccdir=$(ls -d /usr/lib/gcc/$HOST/*-posix | tail -1)
  mkdir -p "$P/bin"
  cp "$gccdir/libstdc++-6.dll" "$gccdir/libgcc_s_seh-1.dll" /usr/$HOST/lib/libwinpthread-1.dll "$P/bin/"
  find "$P/bin" "$P/plugins" -name '*.dll' -exec $HOST-strip --strip-unneeded {} +
  find "$P" -name '*.la' -delete
  sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$P"/lib/pkgconfig/*.pc
}

mkdir -p "$CACHE" "$WORK" "$B"
steps=${STEPS:-}
if [ -z "$steps" ]; then
  if [ -n "$from" ]; then
    # The packed toolkit holds SQLite, Qt, libusb, QCustomPlot and the runtime; zlib and
    # libzip came later.
    log "unpacking $from"
    rm -rf "$P" "$WORK/unpack"
    mkdir -p "$WORK/unpack"
    tar -C "$WORK/unpack" -xJf "$from"
    mv "$WORK/unpack/brevon-win64" "$P"
    steps="deps sources zlib libzip gtest runtime"
  else
    steps="deps sources sqlite qtbase libusb qcustomplot zlib libzip gtest runtime"
  fi
fi
t0=$SECONDS
for s in $steps; do timed "step_$s"; done
touch "$STAMP"
log "toolkit ready in $((SECONDS - t0)) s: $(du -sh "$P" | cut -f1) in $P"
echo "$P"
