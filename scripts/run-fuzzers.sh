#!/usr/bin/env bash
# Runs the fuzz targets for a number of seconds each and says, per target, how many inputs it ran and
# whether it found anything.
#   scripts/run-fuzzers.sh [SECONDS] [TARGET...]     (default 600 seconds, every target)
# FUZZ_BUILD names the build directory (default build-fuzz, configured with clang here if needed) and
# FUZZ_PARALLEL how many targets run at once (default 1). New corpus entries go to
# $FUZZ_BUILD/corpus-work/<target>, outside git; crashes, leaks and hangs to
# $FUZZ_BUILD/fuzz-artifacts/<target>/; each run's log to $FUZZ_BUILD/fuzz-logs/<target>.log.
set -euo pipefail

seconds=${1:-600}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
parallel=${FUZZ_PARALLEL:-1}
all_targets=(wirepacket vrnetmail roomrules drawcommand statusquery cp932)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELBO_WERROR=ON \
    -DKELBO_FUZZ=ON -DKELBO_BUILD_GUI=OFF -DBUILD_TESTING=ON
fi
cmake --build "$build" --target kelbo_fuzzers -j"$(nproc)"

run_one() {
  local t=$1
  local work=$build/corpus-work/$t artifacts=$build/fuzz-artifacts/$t log=$build/fuzz-logs/$t.log
  mkdir -p "$work" "$artifacts" "$(dirname "$log")"
  # The committed seeds are read only: libFuzzer writes new inputs into the first directory alone.
  set +e
  QT_QPA_PLATFORM=offscreen "$build/bin/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
    -timeout=10 -max_len=4096 -dict="$root/fuzz/dict/$t.dict" -artifact_prefix="$artifacts/" \
    "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1
  echo $? >"$log.rc"
  set -e
}

running=0
for t in "${targets[@]}"; do
  if [ ! -x "$build/bin/fuzz_$t" ]; then
    echo "run-fuzzers: no target fuzz_$t" >&2
    exit 2
  fi
  echo "fuzzing $t for ${seconds}s ..."
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

status=0
printf '\n%-12s %14s %8s  %s\n' target executions corpus result
for t in "${targets[@]}"; do
  log=$build/fuzz-logs/$t.log
  rc=$(cat "$log.rc" 2>/dev/null || echo '?')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ -z "$execs" ]; then
    # A run that stopped on a finding prints no final statistics; its last status line counts.
    execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  fi
  corpus=$(find "$build/corpus-work/$t" -type f | wc -l)
  found=$(sed -n 's/.*Test unit written to //p' "$log" | tail -1)
  if [ "$rc" = 0 ] && ! grep -qE '^==[0-9]+==ERROR|invariant broken|SUMMARY: ' "$log"; then
    result="nothing found"
  else
    result="FOUND (exit $rc): see $log ${found:+and $found}"
    status=1
  fi
  printf '%-12s %14s %8s  %s\n' "$t" "${execs:-?}" "$corpus" "$result"
done
exit $status
