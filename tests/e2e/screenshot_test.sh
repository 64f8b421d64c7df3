#!/usr/bin/env bash
# The real kelbo program on a virtual X server, used with the mouse and the keyboard as a person
# does: it hosts a room through the connection dialog, a line typed into it reaches a guest, and the
# chat window and the dialog are saved as PNG files (screenshots/ in the build directory). Ends with
# the program's own exit item, which must tell the guest that the host left.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xvfb-lib.sh
. "$here/xvfb-lib.sh"

e2e_need_tools
e2e_network 1
e2e_start_guard
e2e_start_xvfb

# Another computer hosting a room of its own, so that the dialog shows more than this one.
start_peer DAVE host
require "DAVE hosts its room" wait_for "$E2E_WORK/peer-DAVE.out" '"event":"joined"'

start_kelbo ALICE
alice=$(find_window "$KELBO_PID_ALICE" '^Frm_Chat$') || e2e_die "the chat window never showed"
echo "ok: the window captioned Frm_Chat shows"
xdotool windowmove --sync "$alice" 20 20
read -r width height < <(window_size "$alice")
check "the chat window's client area is 392 x 434 below its menu bar" \
  test "$width" = "$CHAT_CLIENT_W" -a "$height" -gt "$CHAT_CLIENT_H" -a "$height" -lt $((CHAT_CLIENT_H + 60))
capture "$alice" "$E2E_SHOTS/chat-window-start.png"

# チャット -> 接続 opens the dialog; it comes up in host mode.
require "the menu チャット opens" chat_menu_item "$alice" 0
dialog=$(find_window "$KELBO_PID_ALICE" "^$DIALOG_CAPTION\$") || e2e_die "the connection dialog never showed"
echo "ok: the menu item 接続 opens the connection dialog"
check "the dialog's client area is 268 x 294" test "$(window_size "$dialog")" = "$DIALOG_W $DIALOG_H"
capture "$dialog" "$E2E_SHOTS/connection-dialog.png"
echo "saved $E2E_SHOTS/connection-dialog.png"

# ホスト接続 is checked already; 接続 closes the dialog and the window hosts a room.
click "$dialog" "$DLG_CONNECT_X" "$DLG_CONNECT_Y"
require "接続 closes the dialog" window_gone "$dialog"
"$E2E_BIN/kelbo-peer" --name QUERY status --wait 500 >"$E2E_WORK/status" 2>&1 || true
check "ALICE answers the status query as a host" grep -q $'^ALICE\tHost$' "$E2E_WORK/status"
check "DAVE still answers as a host" grep -q $'^DAVE\tHost$' "$E2E_WORK/status"

start_peer CAROL join ALICE
check "the host's member list reaches the guest" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"event":"member","icon":2,"name":"CAROL"'

# A line typed into the entry and sent with the button.
mh=$(menu_height "$alice")
click "$alice" "$SEND_MEMO_CX" $((mh + SEND_MEMO_CY))
xdotool type --delay 15 'Hello from Alice - 1, 2, 3'
click "$alice" "$SEND_BUTTON_CX" $((mh + SEND_BUTTON_CY))
check "the typed line, minus included, reaches the guest" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"event":"text","name":"ALICE","text":"Hello from Alice - 1, 2, 3"'
echo "Good evening, Alice" >&"$PEER_FD_CAROL"
# The guest's line comes back through the host to the guest as well; once it has, the host showed it.
check "the guest's line goes round through the host" \
  wait_for "$E2E_WORK/peer-CAROL.out" '"name":"CAROL","text":"Good evening, Alice"'

capture "$alice" "$E2E_SHOTS/chat-window.png"
echo "saved $E2E_SHOTS/chat-window.png"
crop "$E2E_SHOTS/chat-window.png" "$E2E_WORK/log.png" "$LOG_X" $((mh + LOG_Y)) "$LOG_W" "$LOG_H"
crop "$E2E_SHOTS/chat-window-start.png" "$E2E_WORK/log-start.png" "$LOG_X" $((mh + LOG_Y)) "$LOG_W" "$LOG_H"
check "the log shows text it did not show at the start" \
  test "$(dark_pixels "$E2E_WORK/log.png")" -gt "$(($(dark_pixels "$E2E_WORK/log-start.png") + 100))"

# チャット -> Kelboの終了 leaves the room and ends the program.
require "the menu チャット opens again" chat_menu_item "$alice" 3
check "the guest learns that the host left" wait_for "$E2E_WORK/peer-CAROL.out" '"event":"hostleft"'
check "kelbo ends with status 0" process_ends "$KELBO_PID_ALICE"

e2e_finish
