#!/usr/bin/env bash
# Builds the benchmarks and runs them, printing their figures; about two minutes on an idle machine
# with two cores. The benchmarks assert nothing; a non-zero exit means one could not run at all.
#   scripts/run-benchmarks.sh [BUILD_DIR] [transport|whiteboard|room ...]
# BUILD_DIR (default build) is configured here when it is not yet. Without names, every benchmark runs.
# All traffic stays on loopback: each benchmark uses the host scope on a port and workgroup of its own.
# docs/benchmarks.md says what every figure means.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
shift || true
case $build in /*) ;; *) build=$PWD/$build ;; esac
all=(transport whiteboard room)
if [ $# -gt 0 ]; then names=("$@"); else names=("${all[@]}"); fi

declare -A target=([transport]=kelbo-transport-bench [whiteboard]=whiteboard_bench [room]=kelbo-room-bench)
targets=()
for name in "${names[@]}"; do
  if [ -z "${target[$name]:-}" ]; then
    echo "run-benchmarks: unknown benchmark '$name' (known: ${all[*]})" >&2
    exit 2
  fi
  targets+=("${target[$name]}")
done

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBO_WERROR=ON
fi
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
sanitize=$(sed -n 's/^KELBO_SANITIZE:BOOL=//p' "$build/CMakeCache.txt")
if [[ $type != Release && $type != RelWithDebInfo ]] || [[ $sanitize == ON ]]; then
  echo "run-benchmarks: warning: $build is a ${type:-default} build (sanitizers ${sanitize:-OFF});" \
    "its figures do not stand for the program" >&2
fi

echo "== Kelbo benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "   commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)," \
  "build $build ($type)"
echo "   $(nproc) cores: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
echo "   load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

failed=()
for name in "${names[@]}"; do
  echo
  echo "== $name (${target[$name]})"
  start=$(date +%s)
  if ! "$build/bin/${target[$name]}"; then
    failed+=("$name")
  fi
  echo "== $name took $(($(date +%s) - start)) s; load average now $(cut -d' ' -f1-3 /proc/loadavg)"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-benchmarks: failed: ${failed[*]}" >&2
  exit 1
fi
