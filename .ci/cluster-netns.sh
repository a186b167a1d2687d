# Sourced by .ci/cluster.sh: machines of a cluster made of network
# namespaces on this one host. A hub namespace holds a bridge; each machine
# is a namespace with one veth link to it (eth0 inside, an address of
# 10.77.0.0/24) and its own loopback, so nothing of the host's own network is
# touched. Names carry a per-run prefix, so two runs at once do not meet.
# Commands enter only the network namespace (nsenter), so they see the
# host's file systems, /sys and /etc as they are.
#
#   netns_init PREFIX           the hub; PREFIX keeps this run's names apart
#   netns_add MACHINE ADDRESS   a machine (namespace PREFIX-MACHINE) on the bridge
#   netns_address MACHINE       its address
#   on MACHINE COMMAND...       runs COMMAND in the machine's namespace
#   netns_path MACHINE          the namespace's file, for nsenter --net=
#   netns_kill MACHINE          SIGKILL to every process in the machine's namespace
#   netns_cut MACHINE / netns_join MACHINE   its link down / up again
#   netns_remove_all            kills what is left in them and removes them all

netns_prefix=
netns_machines=()
netns_addresses=()

netns_name() { echo "$netns_prefix-$1"; }

netns_init() {
  netns_prefix=$1
  ip netns add "$(netns_name hub)"
  ip -n "$(netns_name hub)" link set lo up
  ip -n "$(netns_name hub)" link add br0 type bridge
  ip -n "$(netns_name hub)" link set br0 up
}

netns_add() {
  local machine=$1 address=$2 ns
  ns=$(netns_name "$machine")
  ip netns add "$ns"
  netns_machines+=("$machine")
  netns_addresses+=("$address")
  ip -n "$(netns_name hub)" link add "v-$machine" type veth peer name eth0 netns "$ns"
  ip -n "$(netns_name hub)" link set "v-$machine" master br0 up
  ip -n "$ns" link set lo up
  ip -n "$ns" addr add "$address/24" dev eth0
  ip -n "$ns" link set eth0 up
}

netns_address() {
  local i
  for i in "${!netns_machines[@]}"; do
    [ "${netns_machines[$i]}" != "$1" ] || echo "${netns_addresses[$i]}"
  done
}

netns_path() { echo "/run/netns/$(netns_name "$1")"; }

on() {
  local machine=$1
  shift
  nsenter --net="$(netns_path "$machine")" "$@"
}

netns_kill() {
  local pids
  pids=$(ip netns pids "$(netns_name "$1")" 2>/dev/null | tr '\n' ' ')
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}

netns_cut() { ip -n "$(netns_name hub)" link set "v-$1" down; }
netns_join() { ip -n "$(netns_name hub)" link set "v-$1" up; }

netns_remove_all() {
  local machine
  [ -n "$netns_prefix" ] || return 0
  for machine in "${netns_machines[@]}"; do
    netns_kill "$machine"
    ip netns delete "$(netns_name "$machine")" 2>/dev/null || true
  done
  ip netns delete "$(netns_name hub)" 2>/dev/null || true
  netns_machines=()
}
