#!/usr/bin/env bash
# Makes the README's picture of a room: the real kelbo program (ALICE) on a virtual X server of its
# own hosts a room through its connection dialog, two kelbo-peer guests join, everyone chats and
# draws, and the window is captured.
# Usage: scripts/readme-screenshot.sh [BUILD_DIR] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/images/kelbo-room.png}
export KELBO_BIN_DIR=$build/bin
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$root/tests/e2e/xvfb-lib.sh"

e2e_need_tools
e2e_network 9
e2e_start_guard
e2e_start_xvfb

start_kelbo ALICE
alice=$(find_window "$KELBO_PID_ALICE" '^Frm_Chat$') || e2e_die "no window"
require "the menu opens" chat_menu_item "$alice" 0
dialog=$(find_window "$KELBO_PID_ALICE" "^$DIALOG_CAPTION\$") || e2e_die "no dialog"
click "$dialog" "$DLG_CONNECT_X" "$DLG_CONNECT_Y"
require "the dialog closes" window_gone "$dialog"
start_peer BOB join ALICE
require "BOB is in the room" wait_for "$E2E_WORK/peer-BOB.out" '"icon":2,"name":"BOB"'
start_peer CAROL join ALICE
require "CAROL is in the room" wait_for "$E2E_WORK/peer-CAROL.out" '"icon":2,"name":"CAROL"'

mh=$(menu_height "$alice")
echo "こんにちは、ボブです。" >&"$PEER_FD_BOB"
require "BOB's line" wait_for "$E2E_WORK/peer-CAROL.out" '"name":"BOB"'
click "$alice" "$SEND_MEMO_CX" $((mh + SEND_MEMO_CY))
xdotool type --delay 15 "Hi Bob! Let's draw a house."
click "$alice" "$SEND_BUTTON_CX" $((mh + SEND_BUTTON_CY))
require "ALICE's line" wait_for "$E2E_WORK/peer-CAROL.out" '"name":"ALICE"'
echo "屋根と窓は任せて！" >&"$PEER_FD_CAROL"
require "CAROL's line" wait_for "$E2E_WORK/peer-BOB.out" '"name":"CAROL"'

# BOB: the walls in blue; CAROL: the roof in red and a yellow sun; ALICE: a door and smoke with the
# mouse, with the pen of size 2.
{
  echo "/draw 2 2 16711680 60 60 140 125"
  echo "/draw 2 1 16711680 90 95 110 125"
} >&"$PEER_FD_BOB"
{
  echo "/draw 1 2 255 50 62 100 25"
  echo "/draw 1 2 255 100 25 150 62"
  echo "/draw 2 1 255 118 75 134 90"
  echo "/draw 3 2 51455 190 12 230 52"
} >&"$PEER_FD_CAROL"
click "$alice" "$TOOL_FREELINE_CX" $((mh + TOOL_FREELINE_CY))
click "$alice" 332 $((mh + 300)) # SB_Pen2: GroupBox2 + 312,40
ox=$DRAW_X oy=$((mh + DRAW_Y))
points=()
for i in $(seq 0 12); do
  points+=($((ox + 128 + i * 3 + (i % 2) * 4)) $((oy + 40 - i * 3)))
done
drag "$alice" "${points[@]}"
drag "$alice" $((ox + 20)) $((oy + 125)) $((ox + 60)) $((oy + 125)) $((ox + 140)) $((oy + 125)) \
  $((ox + 230)) $((oy + 125))
require "ALICE's last stroke reached the room" wait_for "$E2E_WORK/peer-BOB.out" '"x1":230,"y0":125,"y1":125'
require "the sun reached the room" wait_for "$E2E_WORK/peer-BOB.out" '"color":51455'
# The pointer out of the way, the entry's caret steady for the capture.
xdotool mousemove 1200 700
mkdir -p "$(dirname "$out")"
capture "$alice" "$out"
echo "wrote $out"
