#!/usr/bin/env bash
# Builds and starts the demo novel site on 127.0.0.1 (default port 8088); arguments are passed on,
# e.g. `bash scripts/demo-site.sh --port 0 --chapters 120`. Stop it with Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs" --target tessarine-demo-site
exec ./build/tools/tessarine-demo-site "$@"
