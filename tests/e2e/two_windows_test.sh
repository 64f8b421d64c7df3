#!/usr/bin/env bash
# Two real kelbo programs, ALICE and BOB, on one virtual X server, used with the mouse and the
# keyboard only: ALICE hosts a room through the connection dialog, BOB joins it through his, each
# sends a line, BOB draws a rectangle and ALICE a free line on the drawing area. Afterwards both
# windows must show the same log and the same drawing, pixel for pixel, and the drawing must be the
# one a third member without a window (kelbo-peer CAROL) holds. Screenshots of both windows go to
# screenshots/ in the build directory.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

e2e_need_tools
e2e_network 2
e2e_start_guard
e2e_start_xvfb

start_kelbo ALICE
start_kelbo BOB
alice=$(find_window "$KELBO_PID_ALICE" '^Frm_Chat$') || e2e_die "ALICE's window never showed"
bob=$(find_window "$KELBO_PID_BOB" '^Frm_Chat$') || e2e_die "BOB's window never showed"
# Side by side, clear of the dialogs, which open in the middle of the screen.
xdotool windowmove --sync "$alice" 20 20
xdotool windowmove --sync "$bob" 860 20
mh=$(menu_height "$alice")
check "both windows have the same menu bar" test "$(menu_height "$bob")" = "$mh"

# ALICE: チャット -> 接続 -> (ホスト接続) -> 接続.
require "ALICE's menu チャット opens" chat_menu_item "$alice" 0
dialog=$(find_window "$KELBO_PID_ALICE" "^$DIALOG_CAPTION\$") || e2e_die "ALICE's dialog never showed"
click "$dialog" "$DLG_CONNECT_X" "$DLG_CONNECT_Y"
require "ALICE's dialog closes on 接続" window_gone "$dialog"

start_peer CAROL join ALICE
require "ALICE hosts: her member list reaches CAROL" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"event":"member","icon":2,"name":"CAROL"'

# BOB: チャット -> 接続 -> ゲスト接続 -> ALICE -> 接続. Guest mode lists only hosts, so ALICE is the
# first and only entry once her answer has come; until then the click on the entry selects nothing
# and 接続 stays disabled, so the two clicks are repeated until the dialog closes.
require "BOB's menu チャット opens" chat_menu_item "$bob" 0
dialog=$(find_window "$KELBO_PID_BOB" "^$DIALOG_CAPTION\$") || e2e_die "BOB's dialog never showed"
click "$dialog" "$DLG_GUEST_X" "$DLG_GUEST_Y"
deadline=$((SECONDS + E2E_TIMEOUT))
while :; do
  click "$dialog" "$DLG_FIRST_ITEM_X" "$DLG_FIRST_ITEM_Y"
  if [ ! -f "$E2E_SHOTS/e2e-bob-dialog.png" ]; then
    capture "$dialog" "$E2E_SHOTS/e2e-bob-dialog.png"
  fi
  click "$dialog" "$DLG_CONNECT_X" "$DLG_CONNECT_Y"
  window_gone "$dialog" 1 && break
  [ $SECONDS -lt $deadline ] || e2e_die "BOB's dialog did not close: ALICE never listed as a host"
  rm -f "$E2E_SHOTS/e2e-bob-dialog.png"
done
echo "ok: BOB's dialog closes on 接続 with ALICE selected in guest mode"
check "BOB joins ALICE's room" wait_for "$E2E_WORK/peer-CAROL.out" '"event":"member","icon":2,"name":"BOB"'

# type_and_send ID TEXT: clicks into the entry, types TEXT, clicks 送信.
type_and_send() {
  click "$1" "$SEND_MEMO_CX" $((mh + SEND_MEMO_CY))
  xdotool type --delay 15 "$2"
  click "$1" "$SEND_BUTTON_CX" $((mh + SEND_BUTTON_CY))
}
type_and_send "$bob" 'Hi Alice, Bob here'
check "BOB's line reaches the room" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"event":"text","name":"BOB","text":"Hi Alice, Bob here"'
type_and_send "$alice" 'Welcome, Bob'
check "ALICE's line reaches the room" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"event":"text","name":"ALICE","text":"Welcome, Bob"'

# BOB draws a rectangle: from (30,20) to (126,85) of the drawing area, through a few moves that the
# rubber band follows.
click "$bob" "$TOOL_RECT_CX" $((mh + TOOL_RECT_CY))
ox=$DRAW_X oy=$((mh + DRAW_Y))
drag "$bob" $((ox + 30)) $((oy + 20)) $((ox + 60)) $((oy + 40)) $((ox + 140)) $((oy + 100)) \
  $((ox + 126)) $((oy + 85))
check "BOB's rectangle reaches the room with the coordinates of the drag" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"color":0,"event":"draw","tool":2,"width":1,"x0":30,"x1":126,"y0":20,"y1":85'

# ALICE draws a free line: a zigzag of ten strokes on the right of the area.
click "$alice" "$TOOL_FREELINE_CX" $((mh + TOOL_FREELINE_CY))
points=()
for i in $(seq 0 10); do points+=($((ox + 140 + i * 9)) $((oy + 30 + (i % 2) * 60))); done
drag "$alice" "${points[@]}"
check "ALICE's free line reaches the room, its last stroke included" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"color":0,"event":"draw","tool":0,"width":1,"x0":221,"x1":230,"y0":90,"y1":30'

# Both drawing areas and CAROL's must come to the same picture.
deadline=$((SECONDS + E2E_TIMEOUT))
while :; do
  capture "$alice" "$E2E_SHOTS/e2e-alice.png"
  capture "$bob" "$E2E_SHOTS/e2e-bob.png"
  rm -f "$E2E_WORK/carol.png"
  echo "/save $E2E_WORK/carol.png" >&"$PEER_FD_CAROL"
  for who in alice bob; do
    crop "$E2E_SHOTS/e2e-$who.png" "$E2E_WORK/draw-$who.png" "$DRAW_X" $((mh + DRAW_Y)) "$DRAW_W" "$DRAW_H"
    crop "$E2E_SHOTS/e2e-$who.png" "$E2E_WORK/log-$who.png" "$LOG_X" $((mh + LOG_Y)) "$LOG_W" "$LOG_H"
  done
  wait_for_file "$E2E_WORK/carol.png"
  differ_ab=$(pixels_differing "$E2E_WORK/draw-alice.png" "$E2E_WORK/draw-bob.png")
  differ_ac=$(pixels_differing "$E2E_WORK/draw-alice.png" "$E2E_WORK/carol.png" 2>/dev/null || echo unknown)
  [ "$differ_ab" = 0 ] && [ "$differ_ac" = 0 ] && break
  [ $SECONDS -lt $deadline ] || break
done
echo "saved $E2E_SHOTS/e2e-alice.png and $E2E_SHOTS/e2e-bob.png"
check "the drawing areas of ALICE and BOB are identical (differing pixels: $differ_ab)" test "$differ_ab" = 0
check "ALICE's drawing area is CAROL's canvas (differing pixels: $differ_ac)" test "$differ_ac" = 0
dark=$(dark_pixels "$E2E_WORK/draw-alice.png")
# The rectangle's outline alone is 2 * (97 + 66) - 4 pixels; the zigzag adds some 600 more.
check "the drawing holds the rectangle and the free line ($dark dark pixels)" test "$dark" -gt 700
check "the rectangle's corners are where the drag started and ended" \
  test "$(convert "$E2E_WORK/draw-alice.png" -format '%[fx:p{30,20}.r<0.5 && p{126,85}.r<0.5 && p{31,21}.r>0.5]' info:)" = 1

differ_log=$(pixels_differing "$E2E_WORK/log-alice.png" "$E2E_WORK/log-bob.png")
check "the logs of ALICE and BOB are identical (differing pixels: $differ_log)" test "$differ_log" = 0
check "the logs are not empty" test "$(dark_pixels "$E2E_WORK/log-alice.png")" -gt 200

e2e_finish
