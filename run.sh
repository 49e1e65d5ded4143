#!/usr/bin/env bash
# Sets up, builds the runner and the data-file builder, builds the game's data from content/game, the
# test game's from content/testgame and the arena scene's from content/benchmark_arena, and starts the
# runner on the game (or the one given with -game). Arguments are passed on to zorvant.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)
bash scripts/setup.sh
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target zorvant zvpack
mkdir -p build/game
build/tools/zvpack/zvpack -o build/game/data.win -content content/game
mkdir -p build/testgame
build/tools/zvpack/zvpack -o build/testgame/data.win -content content/testgame
mkdir -p build/arena
build/tools/zvpack/zvpack -o build/arena/arena.win -content content/benchmark_arena
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; running off-screen"
  export SDL_VIDEODRIVER=offscreen
fi
exec build/runner/app/zorvant -game build/game/data.win "$@"
