#!/usr/bin/env bash
# Builds the runner and starts it. Arguments are passed on to zorvant (for example -game FILE).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
bash scripts/setup.sh
export CCACHE_BASEDIR="$root"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target zorvant
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running off-screen"
  export SDL_VIDEODRIVER=offscreen
fi
exec build/runner/shell/zorvant "$@"
