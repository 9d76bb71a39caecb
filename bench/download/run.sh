#!/usr/bin/env bash
# Figures of the download client: one 512 MiB file from nginx on loopback read chunk by chunk,
# against `curl -o /dev/null` for the same file in the same run (the ratio of the medians of 15
# runs each, taken in turns, is judged; TORVANEL_BENCH_RODADAS_DOWNLOAD changes the count), and the
# growth of resident memory while it downloads.
#   bench/download/run.sh [build-folder]   (default: build)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-${TORVANEL_BUILD:-$raiz/build}}"
cmake --build "$build" --target bench_download -j "${TORVANEL_JOBS:-2}" >/dev/null
"$build/bench/download/bench_download"
