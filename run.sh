#!/usr/bin/env bash
# Installs what is missing, builds, and starts norva in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target norva
exec ./build/norva
