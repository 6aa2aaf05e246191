# Shared set-up of scripts/test and scripts/run: installs the Debian packages
# the build, the tests and the program need, when they are missing.
# Sourced, not run.

DYNNET_PACKAGES=(
  # toolchain and test libraries
  build-essential cmake g++ pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 Widgets with OpenGL, and Mesa's software renderer for machines without a GPU
  qt6-base-dev qt6-base-dev-tools libgl-dev libgl1-mesa-dri libglx-mesa0
  # drawing with no display server at all (recording): Mesa's EGL with its
  # surfaceless platform, and the headers and libEGL to build against
  libegl-dev libegl-mesa0
  # movies from the recorded frames (.mp4 with libx264, .webm with libvpx, .gif)
  ffmpeg
  # a display for tests and screenshots where there is none
  xvfb xauth x11-utils imagemagick
  # the example generator and the end-to-end test
  python3
  # the fuzzer: clang and its sanitizer runtime
  clang libclang-rt-14-dev
)

dynnet_missing_packages() {
  local missing=() pkg
  for pkg in "${DYNNET_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

dynnet_install_packages() {
  local missing
  missing=$(dynnet_missing_packages)
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing missing packages: $missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  # shellcheck disable=SC2086
  $sudo apt-get install -y --no-install-recommends $missing
}

# Configure and build one configuration: dynnet_build DIR [cmake options...]
dynnet_build() {
  local dir=$1
  shift
  cmake -S "$DYNNET_ROOT" -B "$DYNNET_ROOT/$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$DYNNET_ROOT/$dir" --parallel "$(nproc)"
}

# Runs a command on the real display, or on a virtual one where there is none.
dynnet_with_display() {
  if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
  fi
}
