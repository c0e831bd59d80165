# The Debian 12 packages Brevon needs, one list per purpose; sourced by ./run, ./test and the
# scripts. Every list is what its purpose needs beside the run list.

# ./run: building brevon and brevon-demo in Release (no tests, benchmarks or package files)
# and running them.
BREVON_RUN_PACKAGES=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-svg-dev libqcustomplot-dev libqcustomplot2.1-qt6 libgl-dev
  libqt6sql6-sqlite                     # the history store: SQLite through Qt SQL
  libusb-1.0-0-dev gettext fonts-liberation2
  libzip-dev                            # the support bundle: a .zip written with libzip
)
# The test suite: GoogleTest, umockdev for the USB tests through the real libusb, the
# benchmark library, since the suite's build builds the benchmarks too, and unzip, which opens
# the support bundles as a user's tool would.
BREVON_TEST_PACKAGES=(
  googletest libgtest-dev libbenchmark-dev
  umockdev libumockdev-dev
  unzip
)
# The Debian package and its test: the icon drawn from its SVG, the dependencies dpkg-shlibdeps
# finds, and the validators.
BREVON_PACKAGING_PACKAGES=(
  librsvg2-bin file dpkg-dev
  desktop-file-utils appstream lintian
)
# The fuzz stage of ./test: clang with libFuzzer and the sanitizer runtimes, and llvm-cov and
# llvm-profdata for the coverage of the fuzz corpus (scripts/fuzz-coverage.sh).
BREVON_FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm-14)
# bench/run: the benchmark library; perf counts the instructions per telemetry frame; Xvfb is
# the X server the start-up is also measured on.
BREVON_BENCH_PACKAGES=(libbenchmark-dev linux-perf xvfb xauth)

# Installs what is missing of the packages named: with apt-get as root, otherwise prints the
# line to run. With BREVON_LIST_PACKAGES set it only prints the packages named, one a line, and
# ends the script: what a fresh system would be given.
brevon_ensure_packages() {
  if [ -n "${BREVON_LIST_PACKAGES:-}" ]; then
    printf '%s\n' "$@"
    exit 0
  fi
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || return 1
    apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
  else
    echo "Brevon needs these Debian packages. Run:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# ccache shares its objects between clones: paths below the tree are taken as relative, and the
# working folder is left out of the hash (debug information then names the first clone's folder).
brevon_ccache_env() {
  export CCACHE_BASEDIR="$PWD"
  export CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
}
