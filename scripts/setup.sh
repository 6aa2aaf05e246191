# Shared set-up of scripts/test, scripts/run and scripts/screenshot:
# installs the Debian packages that the program, the tests and the
# screenshot need, when they are missing, and builds.
# Sourced, not run.

# What building and running the program needs.
DYNNET_RUN_PACKAGES=(
  # toolchain
  build-essential cmake g++ pkg-config
  # Qt 6 Widgets with OpenGL, and Mesa's software renderer for machines without a GPU
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libgl1-mesa-dri libglx-mesa0
  # drawing with no display server at all (recording): Mesa's EGL with its
  # surfaceless platform, and the headers and libEGL to build against
  libegl-dev libegl-mesa0
  # time zones from the zone database
  libcctz-dev tzdata
  # compressed and archived data files (gzip, bzip2, xz, zstd; tar, zip)
  libarchive-dev
  # the graph export's XML writer
  libpugixml-dev
)

# What the tests, the benchmarks and the fuzzers need besides.
DYNNET_TEST_PACKAGES=(
  # test and benchmark libraries
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # movies from recorded frames (.mp4, .webm, .gif), and ffprobe to read them back
  ffmpeg
  # a display for the tests where there is none, and ImageMagick's import
  # for the end-to-end test's screenshot
  xvfb xauth x11-utils imagemagick
  # the example generator and the benchmarks' reports; networkx reads the
  # exported graphs back
  python3 python3-networkx
  # the zstd program, for the test file compressed with it
  zstd
  # the fuzzer: clang and its sanitizer runtime
  clang libclang-rt-14-dev
)

# What scripts/screenshot needs besides running the program.
# The benchmarks' peers (bench/peers, bench/install_peers): pandas reading
# the data sets; perf and valgrind for bench/model/profile_model. Node.js and
# npm for d3-force (group node) where no node and npm of another source are
# on the PATH.
DYNNET_BENCH_PACKAGES=(python3-pandas linux-perf valgrind)
DYNNET_NODE_PACKAGES=(nodejs npm)
DYNNET_SCREENSHOT_PACKAGES=(xvfb xauth x11-utils imagemagick)

# The packages of the named groups (run, test, screenshot; test_libraries,
# the libraries that configuring the tests and benchmarks needs) that are
# not installed: dynnet_missing_packages GROUP...
dynnet_missing_packages() {
  local missing=() group pkg packages
  for group in "$@"; do
    case $group in
      run) packages=("${DYNNET_RUN_PACKAGES[@]}") ;;
      test) packages=("${DYNNET_TEST_PACKAGES[@]}") ;;
      test_libraries) packages=(libgtest-dev libbenchmark-dev) ;;
      screenshot) packages=("${DYNNET_SCREENSHOT_PACKAGES[@]}") ;;
      bench) packages=("${DYNNET_BENCH_PACKAGES[@]}") ;;
      node) packages=("${DYNNET_NODE_PACKAGES[@]}") ;;
      *) echo "setup.sh: no package group '$group'" >&2; return 1 ;;
    esac
    for pkg in "${packages[@]}"; do
      if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
      fi
    done
  done
  echo "${missing[@]}"
}

# Installs what the named groups need and is missing:
# dynnet_install_packages GROUP...
dynnet_install_packages() {
  local missing
  missing=$(dynnet_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing missing packages: $missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  # shellcheck disable=SC2086
  $sudo apt-get install -y --no-install-recommends $missing
}

# Configures one configuration: dynnet_configure DIR [cmake options...]
dynnet_configure() {
  local dir=$1
  shift
  cmake -S "$DYNNET_ROOT" -B "$DYNNET_ROOT/$dir" -DCMAKE_BUILD_TYPE=Release "$@"
}

# Configures and builds one configuration, everything in it:
# dynnet_build DIR [cmake options...]
dynnet_build() {
  dynnet_configure "$@"
  cmake --build "$DYNNET_ROOT/$1" --parallel "$(nproc)"
}

# Configures a build folder and builds the program's target alone:
# dynnet_build_program DIR. Where the test and benchmark libraries are not
# installed, the tests and benchmarks are configured out (configuring them
# would fail); scripts/test configures them back in. Elsewhere the folder
# keeps what it has.
dynnet_build_program() {
  local dir=$1 options=()
  if [ -n "$(dynnet_missing_packages test_libraries)" ]; then
    options=(-DDYNNET_BUILD_TESTS=OFF -DDYNNET_BUILD_BENCH=OFF)
  fi
  dynnet_configure "$dir" "${options[@]}"
  cmake --build "$DYNNET_ROOT/$dir" --parallel "$(nproc)" --target dynnet
}

# Runs a command on the real display, or on a virtual one where there is none.
dynnet_with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}
