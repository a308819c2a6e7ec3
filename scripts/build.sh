#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [extra cmake arguments...]
# --configure-only or --build-only right after DIR runs one of the two steps; arguments after
# --build-only go to the build (--target NAME).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
step=both
case "${1:-}" in
  --configure-only) step=configure; shift ;;
  --build-only) step=build; shift ;;
esac
# ccache: share hits between clones in other folders, and accept precompiled headers.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
if [ "$step" != build ]; then
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
fi
if [ "$step" = build ]; then
  cmake --build "$dir" --parallel "${VELMORANT_JOBS:-$(nproc)}" "$@"
elif [ "$step" = both ]; then
  cmake --build "$dir" --parallel "${VELMORANT_JOBS:-$(nproc)}"
fi
