# Test hosts in network namespaces: N hosts, each with one veth "eth0" on a bridge that lives in a
# namespace of its own, so nothing touches the machine's real interfaces. Source it, then call
# netns_setup N; cleanup runs on every exit path through the EXIT trap it installs.
# Addresses are link-local (169.254.77.0/24), reachable only between these namespaces.

NETNS_PREFIX="kt$$"
NETNS_SWITCH="${NETNS_PREFIX}sw"
NETNS_HOSTS=()

netns_cleanup() {
  local ns
  for ns in "${NETNS_HOSTS[@]}" "$NETNS_SWITCH"; do
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -9 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
  done
}

netns_fail() {
  echo "netns: $*" >&2
  echo "netns: these tests need root and network namespaces (ip netns, veth, bridge)" >&2
  exit 1
}

# netns_setup N: creates hosts ${NETNS_PREFIX}h1..hN with addresses 169.254.77.1..N on eth0.
netns_setup() {
  local n=$1 i ns
  trap netns_cleanup EXIT
  trap 'exit 130' INT TERM
  command -v ip >/dev/null || netns_fail "ip (iproute2) is not installed"
  ip netns add "$NETNS_SWITCH" || netns_fail "cannot create a network namespace"
  ip -n "$NETNS_SWITCH" link add br0 type bridge || netns_fail "cannot create a bridge"
  ip -n "$NETNS_SWITCH" link set br0 up
  for i in $(seq 1 "$n"); do
    ns="${NETNS_PREFIX}h$i"
    ip netns add "$ns" || netns_fail "cannot create namespace $ns"
    NETNS_HOSTS+=("$ns")
    ip -n "$NETNS_SWITCH" link add "p$i" type veth peer name eth0 netns "$ns" || netns_fail "cannot create a veth pair"
    ip -n "$NETNS_SWITCH" link set "p$i" master br0 up
    ip -n "$ns" link set lo up
    ip -n "$ns" addr add "169.254.77.$i/24" dev eth0
    ip -n "$ns" link set eth0 up
    # Multicast leaves by eth0: the group's route.
    ip -n "$ns" route add 224.0.0.0/4 dev eth0
  done
}

# netns_link HOST_INDEX up|down: cuts or restores a host's cable at the switch.
netns_link() {
  ip -n "$NETNS_SWITCH" link set "p$1" "$2"
}

# netns_run HOST_INDEX CMD...: runs a command on a test host.
netns_run() {
  local i=$1
  shift
  ip netns exec "${NETNS_PREFIX}h$i" "$@"
}
