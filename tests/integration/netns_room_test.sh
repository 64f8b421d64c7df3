#!/usr/bin/env bash
# A room of three kelbo-peer members on three test hosts (network namespaces on a bridge) in the LAN
# scope: joins, a text and a drawing reach everyone, enumeration and status see all three, a cut
# cable and its repair, and the host leaving. Everything runs inside the test's own namespaces.
set -euo pipefail
PEER=${KELBO_BIN_DIR:?}/kelbo-peer
here=$(cd "$(dirname "$0")" && pwd)
. "$here/netns-lib.sh"

work=$(mktemp -d)
cleanup_all() { exec {f1}>&- {f2}>&- {f3}>&- 2>/dev/null || true; netns_cleanup; rm -rf "$work"; }
netns_setup 3
trap cleanup_all EXIT

export KELBO_NETWORK=lan:eth0 KELBO_WORKGROUP=NSROOM # read only by peers run inside the netns hosts
failures=0
check() { # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# wait_for FILE REGEX [SECONDS]: true once a line of FILE matches.
wait_for() {
  local deadline=$((SECONDS + ${3:-10}))
  while [ $SECONDS -lt $deadline ]; do
    grep -q -E "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "  no line matching '$2' in $1:" >&2
  sed 's/^/    /' "$1" >&2 || true
  return 1
}

# Members H (host, host 1), A (host 2) and B (host 3), fed through FIFOs kept open by this shell.
for i in 1 2 3; do mkfifo "$work/in$i"; done
netns_run 1 "$PEER" --json --name H host <"$work/in1" >"$work/out1" 2>&1 &
exec {f1}>"$work/in1"
check "host H is in its room" wait_for "$work/out1" '"event":"joined"'
netns_run 2 "$PEER" --json --name A join H <"$work/in2" >"$work/out2" 2>&1 &
exec {f2}>"$work/in2"
check "A sees itself joined" wait_for "$work/out2" '"event":"member","icon":2,"name":"A"'
netns_run 3 "$PEER" --json --name B join H <"$work/in3" >"$work/out3" 2>&1 &
exec {f3}>"$work/in3"
for i in 1 2 3; do check "member $i lists B" wait_for "$work/out$i" '"icon":2,"name":"B"'; done
for i in 1 3; do check "member $i lists A" wait_for "$work/out$i" '"icon":2,"name":"A"'; done

echo "hello from A" >&$f2
for i in 1 2 3; do check "member $i got A's text" wait_for "$work/out$i" '"name":"A","text":"hello from A"'; done
echo "/draw 2 2 255 10 20 100 80" >&$f3
for i in 1 2 3; do check "member $i drew B's rectangle" wait_for "$work/out$i" '"event":"draw","tool":2'; done

for i in 1 2 3; do
  netns_run "$i" "$PEER" --name "C$i" computers >"$work/computers$i" 2>&1 || true
  check "host $i enumerates H, A and B" bash -c "grep -q \$'NSROOM\tH' '$work/computers$i' && grep -q \$'NSROOM\tA' '$work/computers$i' && grep -q \$'NSROOM\tB' '$work/computers$i'"
done
netns_run 3 "$PEER" --name Q status --wait 800 >"$work/status" 2>&1 || true
check "status sees the host" grep -q $'^H\tHost$' "$work/status"
check "status sees guest A" grep -q $'^A\tGuest$' "$work/status"
check "status sees guest B" grep -q $'^B\tGuest$' "$work/status"

# A's cable is cut: B's text does not reach A; once repaired, the room carries texts to A again.
netns_link 2 down
echo "while A is away" >&$f3
check "the host got the text sent while A was away" wait_for "$work/out1" '"text":"while A is away"'
sleep 0.5
check "A missed it" bash -c "! grep -q 'while A is away' '$work/out2'"
netns_link 2 up
sleep 1
echo "A is back" >&$f3
check "A gets texts again after the repair" wait_for "$work/out2" '"text":"A is back"' 10
echo "A speaks again" >&$f2
for i in 1 3; do check "member $i gets A's text after the repair" wait_for "$work/out$i" '"text":"A speaks again"' 10; done

echo "/quit" >&$f1
for i in 2 3; do check "member $i saw the host leave" wait_for "$work/out$i" '"event":"hostleft"'; done
wait || true

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
