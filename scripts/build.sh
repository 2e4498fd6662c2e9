#!/usr/bin/env bash
# Configures and builds one CMake preset (default: release). With QL_WERROR=1 in the
# environment (as CI sets it) compiler warnings fail the build. The build runs one compile
# job per processor, or CMAKE_BUILD_PARALLEL_LEVEL of them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset" -DQL_WERROR="${QL_WERROR:-0}" >/dev/null
cmake --build --preset "$preset" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
