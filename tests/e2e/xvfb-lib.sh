# shellcheck shell=bash
# Sourced by the tests that drive the real kelbo program under a virtual X server of their own, with
# real X input (xdotool) and real screen captures (ImageMagick). Every test gets its own display,
# its own port and workgroup in the host scope, and a work directory; everything it starts is
# stopped on every path out.
#
# Positions below are in window coordinates. Without a window manager a top-level window has no
# frame, so a window's origin is the origin of its menu bar (chat window) or of its client (dialog).

E2E_BIN=${KELBO_BIN_DIR:?KELBO_BIN_DIR must name the directory of kelbo and kelbo-peer}
E2E_SHOTS=${KELBO_SCREENSHOT_DIR:-$PWD/screenshots}
E2E_TIMEOUT=${E2E_TIMEOUT:-10} # seconds for any one thing to happen
# Under AddressSanitizer: a buffer that libdbus keeps to the end is not a leak of the program's.
E2E_LIB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$E2E_LIB_DIR/../lsan.supp"

# The chat window's client area and the places of its controls in it (used by the tests).
# shellcheck disable=SC2034
{
  CHAT_CLIENT_W=392
  CHAT_CLIENT_H=434
  DRAW_X=24 # Img_Draw: GroupBox2 at 8,248, the image at 16,24 in it
  DRAW_Y=272
  DRAW_W=249
  DRAW_H=137
  LOG_X=16 # Mm_Log: GroupBox1 at 8,96, the memo at 8,16 in it
  LOG_Y=112
  LOG_W=265
  LOG_H=121
  SEND_MEMO_CX=140 # Mm_Send at 16,48, 249 x 41
  SEND_MEMO_CY=68
  SEND_BUTTON_CX=328 # Btn_Send at 272,48, 113 x 41
  SEND_BUTTON_CY=68
  TOOL_FREELINE_CX=308 # GroupBox2 + SB_FreeLine at 288,72 (25 x 25)
  TOOL_FREELINE_CY=332
  TOOL_RECT_CX=356 # GroupBox2 + SB_Rect at 336,72
  TOOL_RECT_CY=332
  # The connection dialog (client 268 x 294).
  DIALOG_CAPTION='Kelbo 接続画面'
  DIALOG_W=268
  DIALOG_H=294
  DLG_GUEST_X=62 # GroupBox1 at 8,16 + RB_Guest at 24,48
  DLG_GUEST_Y=72
  DLG_FIRST_ITEM_X=40 # GroupBox1 + LV_Network at 8,112: the first item's caption
  DLG_FIRST_ITEM_Y=138
  DLG_CONNECT_X=221 # Btn_Connect at 184,232, 75 x 25
  DLG_CONNECT_Y=244
}

e2e_failures=0
e2e_pids=()
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/kelbo-e2e.XXXXXX")

e2e_cleanup() {
  local pid
  [ -n "${e2e_guard:-}" ] && kill "$e2e_guard" 2>/dev/null
  for pid in "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${e2e_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "${E2E_KEEP_WORK:-}" ]; then
    echo "work directory kept: $E2E_WORK"
  else
    rm -rf "$E2E_WORK"
  fi
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# Remembers a process this test started, to be stopped however the test ends.
e2e_started() {
  e2e_pids+=("$1")
  echo "$1" >>"$E2E_WORK/pids"
}

# When the test's shell is killed outright (a CTest timeout), the guard stops what it started.
e2e_start_guard() {
  (
    while kill -0 $$ 2>/dev/null; do sleep 1; done
    [ -f "$E2E_WORK/pids" ] && xargs -r kill <"$E2E_WORK/pids" 2>/dev/null
    rm -rf "$E2E_WORK"
  ) >/dev/null 2>&1 &
  e2e_guard=$!
}

e2e_die() {
  echo "FATAL: $*" >&2
  exit 1
}

# check DESCRIPTION COMMAND...: runs COMMAND, reports, counts a failure.
check() {
  if "${@:2}"; then
    echo "ok: $1"
  else
    echo "FAILED: $1"
    e2e_failures=$((e2e_failures + 1))
  fi
}

# require DESCRIPTION COMMAND...: like check, but the test cannot go on without it.
require() {
  "${@:2}" || e2e_die "$1"
  echo "ok: $1"
}

e2e_finish() {
  if [ "$e2e_failures" -ne 0 ]; then
    echo "$e2e_failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}

e2e_need_tools() {
  local tool
  for tool in Xvfb xdotool xwininfo import convert compare; do
    command -v "$tool" >/dev/null 2>&1 \
      || e2e_die "$tool is not installed (scripts/install-deps.sh installs xvfb, xdotool, x11-utils and imagemagick)"
  done
  [ -x "$E2E_BIN/kelbo" ] || e2e_die "$E2E_BIN/kelbo is not built"
  [ -x "$E2E_BIN/kelbo-peer" ] || e2e_die "$E2E_BIN/kelbo-peer is not built"
  mkdir -p "$E2E_SHOTS"
}

# A port of this test's own in 20000-59999, and a workgroup no other test uses.
e2e_network() {
  E2E_PORT=$((20000 + ($$ * 7919 + ${1:-0} * 131) % 40000))
  export KELBO_NETWORK="host:$E2E_PORT"
  export KELBO_WORKGROUP="E2E$$"
}

# Starts Xvfb on a display number it finds free itself (-displayfd) and exports DISPLAY.
e2e_start_xvfb() {
  local fifo=$E2E_WORK/displayfd number=
  mkfifo "$fifo"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$fifo" >"$E2E_WORK/xvfb.log" 2>&1 &
  e2e_started $!
  # The server writes its display number once it accepts clients.
  read -r -t "$E2E_TIMEOUT" number <"$fifo" || true
  [ -n "$number" ] || {
    cat "$E2E_WORK/xvfb.log" >&2
    e2e_die "Xvfb did not start"
  }
  export DISPLAY=":$number"
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
  echo "Xvfb on $DISPLAY, network $KELBO_NETWORK, workgroup $KELBO_WORKGROUP"
}

# start_kelbo NAME: starts the window program as computer NAME; sets KELBO_PID_<NAME>.
start_kelbo() {
  KELBO_COMPUTERNAME=$1 "$E2E_BIN/kelbo" >"$E2E_WORK/kelbo-$1.log" 2>&1 &
  e2e_started $!
  printf -v "KELBO_PID_$1" '%s' "$!"
}

# find_window PID TITLE_REGEX [SECONDS]: prints the id of PID's visible window titled so, once it shows.
find_window() {
  local deadline=$((SECONDS + ${3:-$E2E_TIMEOUT})) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.05
  done
  echo "no visible window '$2' of process $1" >&2
  return 1
}

# window_gone ID [SECONDS]: true once the window is no longer viewable.
window_gone() {
  local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
  while [ $SECONDS -lt $deadline ]; do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.05
  done
  return 1
}

# window_size ID: prints "WIDTH HEIGHT".
window_size() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  echo "$WIDTH $HEIGHT"
}

# menu_height ID: the chat window's menu bar, which lies above its fixed client area.
menu_height() {
  local size
  size=$(window_size "$1")
  echo $((${size#* } - CHAT_CLIENT_H))
}

# click ID X Y: a left click at window coordinates X,Y.
click() {
  xdotool mousemove --sync --window "$1" "$2" "$3" click 1
}

# drag ID X0 Y0 X1 Y1...: presses the left button at the first point, moves through the others and
# releases at the last, each move a pointer motion of its own.
drag() {
  local id=$1 x y
  shift
  xdotool mousemove --sync --window "$id" "$1" "$2" mousedown 1
  shift 2
  while [ $# -ge 2 ]; do
    x=$1 y=$2
    shift 2
    xdotool mousemove --sync --window "$id" "$x" "$y"
  done
  xdotool mouseup 1
}

# chat_menu_item ID INDEX: opens the chat window's first menu (チャット) with the mouse and clicks its
# INDEX-th entry (0: 接続, 1: 切断, 3: Kelboの終了; 2 is the separator).
chat_menu_item() {
  # shellcheck disable=SC2034 # X, Y and SCREEN come with WINDOW from getmouselocation
  local id=$1 row_y mh WINDOW X Y SCREEN deadline=$((SECONDS + E2E_TIMEOUT))
  case $2 in
  0) row_y=12 ;;
  1) row_y=33 ;;
  3) row_y=56 ;;
  *) return 1 ;;
  esac
  mh=$(menu_height "$id")
  click "$id" 30 $((mh / 2)) || return 1
  # The menu opens as a window of its own just below its title. The pointer waits over the entry
  # until that window lies under it, then clicks.
  xdotool mousemove --sync --window "$id" 40 $((mh + row_y)) || return 1
  while :; do
    eval "$(xdotool getmouselocation --shell)"
    [ "$WINDOW" != "$id" ] && break
    [ $SECONDS -lt $deadline ] || {
      echo "the menu did not open" >&2
      return 1
    }
    sleep 0.05
  done
  xdotool click 1
}

# capture ID FILE: the window as it shows on the screen now, once two captures in a row agree
# (nothing is being repainted).
capture() {
  local deadline=$((SECONDS + E2E_TIMEOUT)) previous=$E2E_WORK/capture-previous.png
  import -window "$1" "$previous" || return 1
  while :; do
    import -window "$1" "$2" || return 1
    if [ "$(pixels_differing "$previous" "$2")" = 0 ] || [ $SECONDS -ge $deadline ]; then
      return 0
    fi
    cp "$2" "$previous"
    sleep 0.1
  done
}

# crop IN OUT X Y W H
crop() {
  convert "$1" -crop "$5x$6+$3+$4" +repage "$2"
}

# pixels_differing A B: the number of pixels in which two pictures of one size differ.
pixels_differing() {
  local n
  n=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  echo "${n%% *}"
}

# dark_pixels FILE: the number of pixels darker than mid grey.
dark_pixels() {
  convert "$1" -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}

# start_peer NAME ARGS...: a kelbo-peer fed through a FIFO that this shell keeps open; its JSON
# events go to $E2E_WORK/peer-NAME.out. Sets PEER_FD_<NAME> for writing lines to it.
start_peer() {
  local name=$1 fd
  shift
  mkfifo "$E2E_WORK/peer-$name.in"
  "$E2E_BIN/kelbo-peer" --json --name "$name" "$@" <"$E2E_WORK/peer-$name.in" >"$E2E_WORK/peer-$name.out" 2>&1 &
  e2e_started $!
  exec {fd}>"$E2E_WORK/peer-$name.in"
  printf -v "PEER_FD_$name" '%s' "$fd"
}

# wait_for FILE REGEX [SECONDS]: true once a line of FILE matches.
wait_for() {
  local deadline=$((SECONDS + ${3:-$E2E_TIMEOUT}))
  while [ $SECONDS -lt $deadline ]; do
    grep -q -E "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "  no line matching '$2' in $1:" >&2
  sed 's/^/    /' "$1" >&2 || true
  return 1
}

# wait_for_file FILE [SECONDS]: true once FILE exists.
wait_for_file() {
  local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
  until [ -s "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# process_ends PID [SECONDS]: true once PID has exited with status 0.
process_ends() {
  local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      return
    fi
    sleep 0.05
  done
  return 1
}
