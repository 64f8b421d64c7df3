#!/usr/bin/env bash
# Prints figures of the real kelbo program on a virtual X server of its own (host scope, a port and
# workgroup of its own), measured from outside the program:
#   - start-up: from exec until its window is mapped (xdotool, polled every few milliseconds), and
#     until a capture of the window shows its painted contents (more than one colour; an upper
#     bound, as a capture itself takes some 0.2-0.3 s), over several starts;
#   - resident memory (VmRSS, VmHWM from /proc) and CPU time used while idle in a room it hosts,
#     with one guest (kelbo-peer), over a period (default 60 s).
# Usage: scripts/measure-window.sh [BUILD_DIR] [IDLE_SECONDS] [STARTS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
idle_seconds=${2:-60}
starts=${3:-5}
export KELBO_BIN_DIR=$build/bin
export KELBO_SCREENSHOT_DIR=${KELBO_SCREENSHOT_DIR:-$build/screenshots}
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$root/tests/e2e/xvfb-lib.sh"

e2e_need_tools
e2e_network 7
e2e_start_guard
e2e_start_xvfb
clk_tck=$(getconf CLK_TCK)

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# cpu_ticks PID: user + system time of PID in clock ticks (fields 14 and 15 of /proc/PID/stat).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) } # the fields after the command name, which may hold blanks
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# --- Start-up ---
map_times=() paint_times=()
for run in $(seq 1 "$starts"); do
  name=START$run
  t0=$(now_ms)
  start_kelbo "$name"
  pid_var=KELBO_PID_$name
  pid=${!pid_var}
  id=
  until id=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Frm_Chat$' 2>/dev/null | head -n 1) \
    && [ -n "$id" ]; do
    [ $(($(now_ms) - t0)) -lt 20000 ] || e2e_die "no window after 20 s"
    sleep 0.005
  done
  t_map=$(now_ms)
  # A capture takes some 0.2-0.3 s, so the first one that shows the contents only bounds
  # the first paint from above: it happened before that capture ended.
  while :; do
    if import -window "$id" "$E2E_WORK/first.png" 2>/dev/null \
      && [ "$(convert "$E2E_WORK/first.png" -format '%k' info:)" -gt 1 ]; then
      break
    fi
    [ $(($(now_ms) - t0)) -lt 20000 ] || e2e_die "the window never showed its contents"
  done
  t_paint=$(now_ms)
  map_times+=($((t_map - t0)))
  paint_times+=($((t_paint - t0)))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "start-up to the mapped window: median $(median "${map_times[@]}") ms over $starts starts (${map_times[*]} ms)"
echo "start-up to the painted window: no later than $(median "${paint_times[@]}") ms (median over $starts starts:" \
  "${paint_times[*]} ms, each the end of the first capture showing the contents)"

# --- Idle in a room ---
start_kelbo ALICE
alice=$(find_window "$KELBO_PID_ALICE" '^Frm_Chat$') || e2e_die "no window"
rss_start=$(status_kb "$KELBO_PID_ALICE" VmRSS)
require "the menu opens" chat_menu_item "$alice" 0
dialog=$(find_window "$KELBO_PID_ALICE" "^$DIALOG_CAPTION\$") || e2e_die "no dialog"
click "$dialog" "$DLG_CONNECT_X" "$DLG_CONNECT_Y"
require "the dialog closes" window_gone "$dialog"
start_peer GUEST join ALICE
require "ALICE hosts a room with a guest" wait_for "$E2E_WORK/peer-GUEST.out" '"icon":2,"name":"GUEST"'
mh=$(menu_height "$alice")
click "$alice" "$SEND_MEMO_CX" $((mh + SEND_MEMO_CY))
xdotool type --delay 10 'measuring'
click "$alice" "$SEND_BUTTON_CX" $((mh + SEND_BUTTON_CY))
require "a line went round" wait_for "$E2E_WORK/peer-GUEST.out" '"text":"measuring"'
# The pointer leaves the window, so that nothing in it is hovered while it idles.
xdotool mousemove 1200 700
sleep 1
rss_room=$(status_kb "$KELBO_PID_ALICE" VmRSS)
ticks0=$(cpu_ticks "$KELBO_PID_ALICE")
t0=$(now_ms)
sleep "$idle_seconds"
ticks1=$(cpu_ticks "$KELBO_PID_ALICE")
t1=$(now_ms)
rss_end=$(status_kb "$KELBO_PID_ALICE" VmRSS)
hwm=$(status_kb "$KELBO_PID_ALICE" VmHWM)
echo "resident memory: ${rss_start} kB with the window shown, ${rss_room} kB in a room, ${rss_end} kB after" \
  "${idle_seconds} s idle there (peak VmHWM ${hwm} kB)"
awk -v t="$((ticks1 - ticks0))" -v hz="$clk_tck" -v ms="$((t1 - t0))" 'BEGIN {
  cpu = t / hz; printf "idle CPU in a room: %.2f s of CPU over %.1f s = %.3f %% of one core\n", cpu, ms / 1000, 100 * cpu / (ms / 1000) }'
