#!/usr/bin/env bash
# Counts the Debian packages each purpose's list brings onto a fresh Debian 12 beyond its base
# system (the packages of priority required or important, and the essential ones), with the
# package lists of this machine's apt and without a chroot:
#   closure    every package the list reaches through Depends and Pre-Depends
#              (apt-cache depends --recurse, recommendations and suggestions left out), less
#              the base; every alternative of an "a | b" dependency counts, so it is an upper
#              bound
#   simulated  what apt-get --no-install-recommends would install, simulated (-s) against a
#              package status that holds only the base system
#   scripts/count-packages.sh [run|test|packaging|bench|fuzz|all|old ...]
# "all" is what ./test installs (run, test and packaging); "old" is the single list ./run
# installed before the lists were split, kept here to compare with.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

BREVON_OLD_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-svg-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev
  libqt6sql6-sqlite libusb-1.0-0-dev gettext fonts-liberation2
  googletest libgtest-dev libbenchmark-dev umockdev libumockdev-dev
  librsvg2-bin file dpkg-dev desktop-file-utils appstream lintian
)

list_of() {
  case "$1" in
    run) echo "${BREVON_RUN_PACKAGES[@]}" ;;
    test) echo "${BREVON_TEST_PACKAGES[@]}" ;;
    packaging) echo "${BREVON_PACKAGING_PACKAGES[@]}" ;;
    bench) echo "${BREVON_BENCH_PACKAGES[@]}" ;;
    fuzz) echo "${BREVON_FUZZ_PACKAGES[@]}" ;;
    all) echo "${BREVON_RUN_PACKAGES[@]} ${BREVON_TEST_PACKAGES[@]} ${BREVON_PACKAGING_PACKAGES[@]}" ;;
    old) echo "${BREVON_OLD_PACKAGES[@]}" ;;
    *) echo "unknown list: $1" >&2; exit 2 ;;
  esac
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arch=$(dpkg --print-architecture)

# The base system: the archive's packages of priority required or important, or essential, of
# this architecture or none, with what they depend on, as apt would install them on an empty
# system; their records marked installed make the package status of a fresh system.
records() { # the first record of each package named in the file $1, marked installed
  apt-cache dumpavail | awk -v ORS='\n\n' -v arch="$arch" '
    FILENAME == names { want[$0] = 1; next }
    {
      name = $0; sub(/^Package: /, "", name); sub(/\n.*/, "", name)
      if (!(name in want) || (name in seen)) next
      if ($0 !~ "\nArchitecture: (" arch "|all)(\n|$)") next
      seen[name] = 1; sub(/\n/, "\nStatus: install ok installed\n"); print
    }' names="$1" "$1" RS= -
}
simulate() { # the packages apt-get would newly install with the package status $1
  local status=$1
  shift
  apt-get -s -o Dir::State::status="$status" -o Dir::State::extended_states="$work/extended" \
    install --no-install-recommends "$@" 2>/dev/null \
    | awk '$1 == "Inst" && $3 !~ /^\[/ { sub(/:.*/, "", $2); print $2 }' | sort -u
}
: > "$work/extended"
: > "$work/empty"
apt-cache dumpavail | awk -v RS= -v arch="$arch" '
  ($0 ~ /\nPriority: (required|important)(\n|$)/ || $0 ~ /\nEssential: yes(\n|$)/) &&
  ($0 ~ "\nArchitecture: (" arch "|all)(\n|$)") {
    name = $0; sub(/^Package: /, "", name); sub(/\n.*/, "", name); print name
  }' | sort -u > "$work/priority"
# shellcheck disable=SC2046
simulate "$work/empty" $(cat "$work/priority") > "$work/base"
records "$work/base" > "$work/status"

closure() {
  # The headers of the recursive listing are the packages reached; <name> is a virtual one.
  # shellcheck disable=SC2046
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$@" 2>/dev/null \
    | grep -v '^ ' | grep -v '^<' | sed 's/:any$//' | sort -u | comm -23 - "$work/base" | wc -l
}

simulated() {
  simulate "$work/status" "$@" | wc -l
}

echo "base system: $(wc -l < "$work/base") packages (priority required or important, or" \
  "essential, with their dependencies)"
printf '%-10s %8s %10s %9s\n' list named closure simulated
for name in "${@:-run old all}"; do
  for list in $name; do
    # shellcheck disable=SC2207
    packages=($(list_of "$list"))
    printf '%-10s %8d %10d %9d\n' "$list" "${#packages[@]}" "$(closure "${packages[@]}")" \
      "$(simulated "${packages[@]}")"
  done
done
