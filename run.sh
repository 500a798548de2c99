#!/usr/bin/env bash
# Installs what is missing, builds, and starts norva in this terminal, in the
# examples folder (its first directory list is then the example data).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target norva
cd examples
exec ../build/norva
