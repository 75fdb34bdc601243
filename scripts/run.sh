#!/usr/bin/env bash
# Sets up the machine, builds Tessarine and starts it from the build's program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target tessarine tessarine-cli
exec ./build/bin/tessarine
