#!/usr/bin/env bash
# Compiles every source of the libraries, the programs and the substitute boards with clang
# (syntax and semantics, no code), warnings as errors, so the code keeps building with both
# compilers. Tests and benchmarks are left to the main build.
set -euo pipefail
cd "$(dirname "$0")/.."
clang=${CLANGXX:-clang++}
jobs=${JOBS:-$(nproc)}
# shellcheck disable=SC2207
# The values CMake defines for some folders (version numbers, install folder, application id)
# are placeholders here.
flags=(-std=c++20 -fPIC -Wall -Wextra -Werror -fsyntax-only -I. -DQT_NO_DEBUG
       -DQL_VERSION_MAJOR=0 -DQL_VERSION_MINOR=0 -DQL_VERSION_PATCH=0 -DQL_VERSION_TWEAK=0
       -DQL_VERSION='"0"' -DQL_PROGRAM_FOLDER='"lib/qltest"' -DQL_APP_ID_PREFIX='"org.example"'
       $(pkg-config --cflags Qt6Widgets Qt6SerialPort))
git ls-files -z '*.cpp' ':!:*/tests/*' ':!:bench/*' |
  xargs -0 -P "$jobs" -n 4 "$clang" "${flags[@]}"
echo "clang: clean"
