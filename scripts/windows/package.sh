#!/usr/bin/env bash
# Makes what a Windows user downloads, from build/win64 (scripts/windows/build.sh first):
#   build/win64/dist/Brevon-<version>-win64.zip          the portable programs
#   build/win64/dist/Brevon-<version>-win64-setup.exe    the installer (NSIS)
# Both hold the programs, the windows' font (Liberation Sans), every DLL they import (followed through the import tables of the
# programs and of the Qt plugins they load), the plugins, the catalogs, a README, LICENSE.txt
# and the licence texts of the bundled libraries. Then, under Wine, the installer installs
# silently, the installed demo starts and draws its window, and the uninstaller leaves nothing
# in Program Files.
#   scripts/windows/package.sh [--no-check]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/win64
toolkit=$(scripts/windows/toolkit.sh --print)
version=$(sed -n 's/^project(Brevon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=Brevon-$version-win64
out=$build/dist
stage=$out/$name
host=x86_64-w64-mingw32

rm -rf "$out"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/sqldrivers" "$stage/licenses"
cp "$build/brevon.exe" "$build/brevon-demo.exe" "$build/brevonctl.exe" "$stage/"
# The window system, the native look, JPEG for the log viewer's export, and SQLite.
cp "$toolkit/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$toolkit/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$toolkit/plugins/imageformats/qjpeg.dll" "$stage/imageformats/"
# The controller's history is an SQLite file, read through Qt SQL's driver.
cp "$toolkit/plugins/sqldrivers/qsqlite.dll" "$stage/sqldrivers/"
cp -r "$build/locale" "$stage/locale"
cp -r "$build/fonts" "$stage/fonts"

# Every DLL imported, found among the toolkit's and the compiler's, until none is missing;
# the system's own (KERNEL32, USER32, ...) are not found there and stay out.
search=("$toolkit/bin" "$(ls -d /usr/lib/gcc/$host/*-posix | tail -1)" "/usr/$host/lib")
changed=1
while [ $changed = 1 ]; do
  changed=0
  while IFS= read -r binary; do
    for dll in $($host-objdump -p "$binary" | sed -n 's/.*DLL Name: //p'); do
      [ -e "$stage/$dll" ] && continue
      for dir in "${search[@]}"; do
        if [ -e "$dir/$dll" ]; then cp "$dir/$dll" "$stage/"; changed=1; break; fi
      done
    done
  done < <(find "$stage" -name '*.exe' -o -name '*.dll')
done

# Texts for Windows' editors: CRLF line ends.
crlf() { sed 's/\r*$/\r/' "$1" > "$2"; }
crlf LICENSE "$stage/LICENSE.txt"
crlf packaging/windows/README.txt "$stage/README.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.0.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/licenses/LGPL-3.0.txt"
crlf /usr/share/common-licenses/LGPL-2.1 "$stage/licenses/LGPL-2.1.txt"
# Each bundled library's own copyright and licence terms, as its Debian package states them.
crlf /usr/share/doc/libqt6core6/copyright "$stage/licenses/Qt-6.4.2.txt"
crlf /usr/share/doc/libqcustomplot2.1-qt6/copyright "$stage/licenses/QCustomPlot-2.1.0.txt"
crlf /usr/share/doc/libusb-1.0-0/copyright "$stage/licenses/libusb-1.0.26.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/GCC-runtime.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-winpthreads.txt"
crlf /usr/share/doc/fonts-liberation2/copyright "$stage/licenses/Liberation-fonts.txt"

(cd "$out" && rm -f "$name.zip" && zip -qr9 "$name.zip" "$name")

# The installer installs the stage's files one by one and removes exactly those.
{
  (cd "$stage" && find . -type d | sort) | while read -r dir; do
    dir=${dir#./}; [ "$dir" = . ] && dir=""
    echo "SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
    (cd "$stage" && find "./$dir" -maxdepth 1 -type f | sort) | while read -r f; do
      echo "File \"\${STAGE}\\${f#./}\"" | sed 's|/|\\|g'
    done
  done
  echo 'SetOutPath "$INSTDIR"'
} > "$out/files.nsh"
{
  (cd "$stage" && find . -type f | sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\${f#./}\"" | sed 's|/|\\|g'
  done
  (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\${d#./}\"" | sed 's|/|\\|g'
  done
} > "$out/unfiles.nsh"
makensis -V2 -DVERSION="$version" -DSTAGE="$(realpath "$stage")" \
  -DOUTFILE="$(realpath "$out")/$name-setup.exe" packaging/windows/brevon.nsi
ls -l "$out/$name.zip" "$out/$name-setup.exe"

[ "${1:-}" = --no-check ] && exit 0

echo "== the installer under Wine"
source scripts/windows/wine.sh
brevon_wine_env
programs=$(winepath -u "$(wine cmd /c echo %ProgramW6432% | tr -d '\r')")
installed="$programs/Brevon"
wine "$out/$name-setup.exe" /S
wineserver -w
[ -x "$installed/brevon-demo.exe" ] || { echo "not installed into $installed" >&2; exit 1; }
echo "installed: $(find "$installed" -type f | wc -l) files in $installed"
# The installed demo starts, shows its window and reports its first paint.
report=$(BREVON_DEMO_FIRST_PAINT_EXIT=1 xvfb-run -a -s "-screen 0 1280x900x24" \
  wine "$installed/brevon-demo.exe" 2>&1 | tr -d '\r' | tail -3)
echo "$report"
wine "$installed/uninstall.exe" /S
wineserver -w
if [ -e "$installed" ]; then
  echo "the uninstaller left:" >&2; find "$installed" >&2; exit 1
fi
echo "uninstalled: nothing left in $programs/Brevon"
