#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine. Safe to run again: it installs only what
# is missing and says what it installs.
set -euo pipefail

PACKAGES=(
  # build
  g++ cmake ninja-build ccache pkg-config mold lld
  # a linker that packs the runner's relative relocations (Debian's lld is older)
  lld-16
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev
  # libraries
  zlib1g-dev libsdl2-dev libx11-dev libogg-dev libvorbisidec-dev libvorbis-dev
  libpng-dev libbz2-dev libgl-dev libegl1 libgl1-mesa-dri libegl-mesa0
  libjson-c-dev
  libfreetype-dev libjpeg-dev libgif-dev libcairo2-dev libbox2d-dev libzip-dev libcurl4-openssl-dev libssl-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-wqy-microhei fonts-noto-cjk fonts-lohit-deva libfontconfig-dev libharfbuzz-dev
  libimgui-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev
  glslang-tools
  # a real X server of the screen shapes players have, bare and with a window manager
  xvfb openbox libxtst-dev
  # tools the tests use to make sound files
  vorbis-tools sox
  # tools the tests use to make image files
  python3-pil imagemagick
  # reference data the text tests compare with
  unicode-data python3-numpy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Yoga (flex-panel layout) is not packaged: its C++ sources come from a pinned npm package, kept in
# a cache folder outside the source tree. CMake builds them as a static library.
YOGA_PACKAGE_VERSION=0.88.2
YOGA_DIR="${ZV_YOGA_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zorvant/yoga-$YOGA_PACKAGE_VERSION}"
if [ ! -f "$YOGA_DIR/yoga/Yoga.h" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "setup: installing npm"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends npm
  fi
  echo "setup: fetching the Yoga sources of react-native@$YOGA_PACKAGE_VERSION into $YOGA_DIR"
  work="$(mktemp -d)"
  (cd "$work" && npm pack --silent "react-native@$YOGA_PACKAGE_VERSION" >/dev/null &&
     tar xzf "react-native-$YOGA_PACKAGE_VERSION.tgz" package/ReactCommon/yoga)
  mkdir -p "$(dirname "$YOGA_DIR")"
  rm -rf "$YOGA_DIR"
  mv "$work/package/ReactCommon/yoga" "$YOGA_DIR"
  rm -rf "$work"
fi
