#!/usr/bin/env bash
# Sharded searches across machines, each merged and compared byte for byte
# with a single run of the same request, on a cluster this script builds on
# the one host it has: a controller and three nodes, each a network
# namespace of its own (.ci/cluster-netns.sh) joined by a bridge.
#
#   1. Slurm: slurmctld on the controller, one slurmd per node (its own
#      NodeName, NodeAddr and host name), one munge key. The job array of
#      scripts/slurm/tarn-array.sbatch runs across the nodes; the job
#      completion log (Slurm's accounting without a database) must show its
#      tasks on all three.
#   2. A node lost mid-run: once every shard of an array has a checkpoint,
#      node2's slurmd and job steps are killed and its link cut. Slurm marks
#      it down and requeues its tasks (--requeue in the template); they
#      resume from their journals on the other nodes.
#   3. An array stopped by scancel and submitted again resumes every shard.
#   4. GNU parallel over ssh: sshd on each node (keys made here), the
#      README's parallel line run from the controller with --retries; node3
#      is killed mid-run and parallel brings its shards back on the others.
#
#   bash .ci/cluster.sh
#
# Installs slurm-wlm, munge, parallel and openssh when missing, builds tarn
# (target tarn-cli) unless TARN names a tarn program to use. Every daemon is
# started here and stopped by its process id; configuration, keys, sockets,
# state, logs and the shared folder live in one scratch folder (the host's
# own file system plays the cluster's shared one). The namespaces are
# removed at the end, on failure too. Runs as root (CI does); needs no
# standard input.
#
#   TARN              tarn program to test (default: build/tools/tarn/tarn, built here)
#   TARN_CLUSTER_KEEP 1 keeps the scratch folder (it is kept anyway on failure)
#   TARN_CLUSTER_STEP_SECONDS  time limit of each array and of the parallel run (300)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source .ci/cluster-netns.sh

step_start=$SECONDS
step() {
  echo "cluster: $1 ($((SECONDS - step_start)) s so far)"
}
die() {
  echo "cluster: FAILED: $*" >&2
  exit 1
}

# --- packages ---------------------------------------------------------------
missing=()
command -v slurmctld >/dev/null && command -v slurmd >/dev/null && command -v sbatch >/dev/null || missing+=(slurm-wlm)
command -v munged >/dev/null && command -v mungekey >/dev/null || missing+=(munge)
command -v parallel >/dev/null || missing+=(parallel)
[ -x /usr/sbin/sshd ] || missing+=(openssh-server)
command -v ssh >/dev/null && command -v ssh-keygen >/dev/null || missing+=(openssh-client)
command -v ip >/dev/null || missing+=(iproute2)
if [ ${#missing[@]} -gt 0 ]; then
  step "installing ${missing[*]}"
  bash scripts/install-deps.sh "${missing[@]}"
fi

# --- tarn -------------------------------------------------------------------
if [ -n "${TARN:-}" ]; then
  tarn=$(command -v "$TARN") || die "TARN=$TARN is not a program"
else
  step "building tarn"
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target tarn-cli >/dev/null
  tarn=$root/build/tools/tarn/tarn
fi
[ -x "$tarn" ] || die "$tarn was not built"
export TARN=$tarn  # for the template, in the jobs sbatch starts
step "using $tarn"

# --- scratch folder and cleanup ---------------------------------------------
# munged wants every folder above its socket searchable by all and writable
# only by its owner (or sticky, as /tmp is).
scratch=$(mktemp -d /tmp/tarn-cluster.XXXXXX)
chmod 755 "$scratch"
mkdir -p "$scratch"/{munge,run,slurm/state,slurm/spool,log,work,ssh}
chmod 700 "$scratch/munge" "$scratch/ssh"
# Settings of an enclosing Slurm job or user must not leak into this cluster.
for variable in $(compgen -e); do
  case $variable in SLURM_* | SBATCH_* | SALLOC_* | SRUN_* | SQUEUE_* | SINFO_*) unset "$variable" ;; esac
done
export SLURM_CONF=$scratch/slurm/slurm.conf
nodes=(node1 node2 node3)

pids=()     # daemons started here, in start order
names=()
made_sshd_folder=0
ok=0
cleanup() {
  local status=$?
  trap - EXIT
  if [ ${#pids[@]} -gt 0 ]; then
    # No job of ours may outlive slurmd (after a failure or a timeout).
    if ! queue_empty; then
      echo "cluster: cancelling the jobs left in the queue" >&2
      on ctl timeout 20 scancel --full --user=root >/dev/null 2>&1 || true
      wait_for 150 queue_empty || echo "cluster: jobs still queued: $(on ctl squeue --noheader 2>&1)" >&2
    fi
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
      stop_daemon "${names[$i]}" "${pids[$i]}"
    done
  fi
  # What is left in a machine (a slurmstepd of a lost node) goes with it.
  netns_remove_all
  [ ${#pids[@]} -eq 0 ] || stop_leftover_steps
  [ "$made_sshd_folder" -eq 0 ] || rmdir /run/sshd 2>/dev/null || true
  if [ "$ok" -ne 1 ]; then
    echo "cluster: scratch folder kept: $scratch; the ends of its logs:" >&2
    tail -n 8 "$scratch"/log/*.log "$scratch"/log/*.out "$scratch"/work/*.log >&2 2>/dev/null || true
  elif [ "${TARN_CLUSTER_KEEP:-0}" != 1 ]; then
    rm -rf "$scratch"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Stops one daemon by its pid: SIGTERM, up to 10 s to exit, then SIGKILL.
stop_daemon() {
  local name=$1 pid=$2 tries
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for ((tries = 0; tries < 100; tries++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "cluster: $name (pid $pid) ignored SIGTERM; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  echo "cluster: stopped $name (pid $pid)"
}

# Job steps that could not be cancelled (slurmctld died) outlive slurmd:
# slurmstepd and the job's processes, found by the SLURM_CONF of this cluster
# in their environment (the scratch folder's name is unique).
stop_leftover_steps() {
  local dir pid leftover=()
  for dir in /proc/[0-9]*; do
    pid=${dir#/proc/}
    [ "$pid" != $$ ] || continue
    if grep -qzxF "SLURM_CONF=$SLURM_CONF" "$dir/environ" 2>/dev/null; then leftover+=("$pid"); fi
  done
  [ ${#leftover[@]} -gt 0 ] || return 0
  echo "cluster: killing processes left by jobs: ${leftover[*]}" >&2
  kill -KILL "${leftover[@]}" 2>/dev/null || true
}

# Starts a daemon on a machine (a namespace; "host" for the host's own) in
# the foreground of a background job and records its pid: nsenter, unshare
# and sh -c exec, so the pid is the daemon's.
start_daemon() {
  local name=$1 machine=$2
  shift 2
  if [ "$machine" = host ]; then
    "$@" >"$scratch/log/$name.out" 2>&1 &
  else
    nsenter --net="$(netns_path "$machine")" "$@" >"$scratch/log/$name.out" 2>&1 &
  fi
  pids+=($!)
  names+=("$name")
  step "started $name (pid $!)"
}

# Polls a condition for up to $1 tenths of a second.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

daemon_alive() {
  local i
  for i in "${!pids[@]}"; do
    [ "${names[$i]}" != "$lost_daemon" ] || continue
    kill -0 "${pids[$i]}" 2>/dev/null || die "${names[$i]} exited; see $scratch/log/${names[$i]}.out"
  done
}
lost_daemon=none

queue_empty() { [ -z "$(on ctl timeout 10 squeue --noheader --format=%i 2>/dev/null)" ]; }

# --- the machines -----------------------------------------------------------
step "network namespaces: ctl and ${nodes[*]} on a bridge"
netns_init "tarn$$"
netns_add ctl 10.77.0.1
for i in "${!nodes[@]}"; do netns_add "${nodes[$i]}" "10.77.0.$((11 + i))"; done

# --- munge ------------------------------------------------------------------
# One munged and one key for every machine: its socket is a file, seen from
# every namespace.
socket=$scratch/run/munge.socket
mungekey --create --keyfile="$scratch/munge/munge.key"
start_daemon munged host munged --foreground --socket="$socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/run/munged.pid" --log-file="$scratch/log/munged.log" --seed-file="$scratch/munge/munged.seed"
wait_for 100 test -S "$socket" || { daemon_alive; die "munged made no socket in 10 s"; }
munge --socket="$socket" --no-input | unmunge --socket="$socket" >/dev/null || die "munge cannot decode its own credential"

# --- slurm ------------------------------------------------------------------
# Two CPUs a node, whatever the host has: six one-CPU tasks at once. A node
# that answers no ping for SlurmdTimeout is marked down and its jobs are
# requeued; ReturnToService=0 keeps it down.
jobcomp=$scratch/log/jobcomp.txt
{
  cat <<EOF
# A cluster of network namespaces for .ci/cluster.sh; every path is in $scratch.
ClusterName=tarn-ci
SlurmctldHost=ctl(10.77.0.1)
SlurmctldPort=6817
SlurmdPort=6818
PartitionName=ci Nodes=$(IFS=,; echo "${nodes[*]}") Default=YES MaxTime=INFINITE State=UP
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=0
SlurmdTimeout=6
SlurmctldTimeout=10
MessageTimeout=5
KillWait=5
MinJobAge=3600
MpiDefault=none
MailProg=/bin/true
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/filetxt
JobCompLoc=$jobcomp
StateSaveLocation=$scratch/slurm/state
SlurmdSpoolDir=$scratch/slurm/spool/%n
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd-%n.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd-%n.log
EOF
  for i in "${!nodes[@]}"; do
    echo "NodeName=${nodes[$i]} NodeAddr=10.77.0.$((11 + i)) CPUs=2 State=UNKNOWN"
  done
} >"$SLURM_CONF"
start_daemon slurmctld ctl unshare --uts sh -c "hostname ctl && exec slurmctld -D -c -f $SLURM_CONF"
for node in "${nodes[@]}"; do
  mkdir -p "$scratch/slurm/spool/$node"
  # Its own host name too (a UTS namespace), as the node's jobs see it.
  start_daemon "slurmd-$node" "$node" unshare --uts sh -c "hostname $node && exec slurmd -D -N $node -f $SLURM_CONF"
done
nodes_idle() {
  daemon_alive
  [ "$(on ctl sinfo --noheader --states=idle --format=%D 2>/dev/null)" = "${#nodes[@]}" ]
}
wait_for 600 nodes_idle || die "the nodes are not idle after 60 s: $(on ctl sinfo --noheader 2>&1)"
for i in "${!pids[@]}"; do
  [ "$(cat "/proc/${pids[$i]}/comm")" = "${names[$i]%%-*}" ] || die "pid ${pids[$i]} is not ${names[$i]}"
done
step "${#nodes[@]} nodes idle: $(on ctl sinfo --noheader --format='%N %t %c' 2>&1)"

# --- the requests and their single runs --------------------------------------
# IvSearch over Timer0 values; DATES, TIMES, TIMER0 and BOUNDS as timecalc
# takes them.
write_request() {
  cat >"$1" <<EOF
{
  "dateRange": [$2],
  "timeRange": [$3],
  "timer0Min": ${4% *},
  "timer0Max": ${4#* },
  "minTimer0Hits": 1,
  "word5High": 96,
  "messageWord6": 4660,
  "messageWord7": 1450744508,
  "ivFrameMin": 0,
  "ivFrameMax": 5,
  "ivBounds": [$5],
  "hiddenPowerType": -1
}
EOF
}
work=$scratch/work
# 15:00 to 15:59 of one day, H and A of 31: 60 work units, a few dozen lines.
small=$work/small.json
write_request "$small" "13, 1, 2, 13, 1, 2" "15, 0, 0, 15, 59, 59" "3193 3195" "31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0"
# The whole of 2013, H, A and B of 31: 525,600 work units, about a second a shard.
year=$work/year.json
write_request "$year" "13, 1, 1, 13, 12, 31" "0, 0, 0, 23, 59, 59" "3193 3195" "31, 31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0"
# The year over 30 Timer0 values: seconds a shard on a core of its own (5 on
# this machine's), so that a node can be lost while its shards run.
long=$work/long.json
write_request "$long" "13, 1, 1, 13, 12, 31" "0, 0, 0, 23, 59, 59" "3185 3214" "31, 31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0"
step "single runs"
for name in small year long; do
  # On every core, so that threads and shards are compared too.
  "$tarn" search "$work/$name.json" --output "$work/single-$name.txt" --quiet
  echo "cluster: single run of $name: $(($(wc -l <"$work/single-$name.txt") - 1)) lines, $(wc -c <"$work/single-$name.txt") bytes"
done

time_limit=${TARN_CLUSTER_STEP_SECONDS:-300}

# merge WHAT REQUEST FOLDER N: the N shards of FOLDER merged (given out of
# order on purpose: merge sorts them by their own numbers) and compared with
# the single run.
merge_and_compare() {
  local what=$1 name=$2 folder=$3 count=$4 k shards=()
  for ((k = count; k >= 1; k--)); do shards+=("$folder/shard-$k-of-$count.txt"); done
  "$tarn" merge "$folder.txt" "${shards[@]}" || die "$what: the merge failed"
  cmp "$work/single-$name.txt" "$folder.txt" || die "$what: the merged file differs from the single run"
  echo "cluster: $what: merged file identical to the single run ($(wc -c <"$folder.txt") bytes)"
}

# Runs the array of tarn-array.sbatch over REQUEST into FOLDER from the
# controller; further arguments go to sbatch.
submit_array() {
  local request=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  on ctl timeout "$time_limit" sbatch --chdir="$work" --output="$folder-%A_%a.log" "$@" \
    scripts/slurm/tarn-array.sbatch "$request" "$folder"
}

# The nodes the job completion log names for the tasks of array job $1.
nodes_of_array() {
  grep -E "^JobId=[0-9]+ .*ArrayJobId=$1 " "$jobcomp" 2>/dev/null | grep -v 'JobState=REQUEUED' |
    sed -n 's/.* NodeList=\([^ ]*\) .*/\1/p' | sort -u | tr '\n' ' '
}

# Every shard of FOLDER's N has a checkpoint (its journal's second record),
# and the job is still running; a job that ends first has failed.
checkpointed() {
  local folder=$1 count=$2 gone=$3 k records
  for ((k = 1; k <= count; k++)); do
    records=$(grep -cE '^(done|finished) ' "$folder/shard-$k-of-$count.txt.journal" 2>/dev/null || true)
    if [ "${records:-0}" -lt 2 ]; then
      ! "$gone" || die "the run ended before every shard of $folder made a checkpoint"
      return 1
    fi
  done
}
unfinished_shards() {
  local folder=$1 count=$2 k n=0
  for ((k = 1; k <= count; k++)); do
    grep -q '^finished ' "$folder/shard-$k-of-$count.txt.journal" 2>/dev/null || n=$((n + 1))
  done
  echo "$n"
}

# --- 1. Slurm: a job array across the nodes ---------------------------------
step "1. sbatch --wait --array=0-5 scripts/slurm/tarn-array.sbatch, across ${#nodes[@]} nodes"
# Two CPUs a task, a whole node: the first three tasks start on three nodes.
submit_array "$small" "$work/array" --wait --array=0-5 --cpus-per-task=2 --quiet ||
  die "the job array failed or timed out (exit $?)"
job=$(sed -n 's/^tarn-array: task [0-9]* of job \([0-9]*\) .*/\1/p' "$work"/array-*.log | head -n 1)
grep -h '^tarn-array:' "$work"/array-*.log | sed 's/^/cluster: /' || true
merge_and_compare "Slurm array" small "$work/array" 6
ran_on=$(nodes_of_array "$job")
echo "cluster: the job completion log has job $job's tasks on: $ran_on"
[ "$(wc -w <<<"$ran_on")" -ge 3 ] || die "the tasks of job $job ran on fewer than 3 nodes: $ran_on"
if "$tarn" merge "$work/five.txt" "$work"/array/shard-{1,2,3,4,6}-of-6.txt 2>"$work/five.err"; then
  die "tarn merge took 5 of the 6 shards"
fi
echo "cluster: merge of 5 of the 6 shards refused: $(cat "$work/five.err")"

# --- 2. Slurm: a node lost mid-run ------------------------------------------
step "2. a node lost mid-run: node2's slurmd and job steps killed, its link cut"
lost=$work/lost
job=$(submit_array "$long" "$lost" --parsable --array=0-5 --cpus-per-task=1) || die "sbatch refused the array"
job=${job%%;*}
job_gone() { [ -z "$(on ctl squeue --noheader --jobs="$job" --format=%i 2>/dev/null)" ]; }
wait_for $((time_limit * 10)) checkpointed "$lost" 6 job_gone || die "the shards of job $job made no checkpoint"
on_node2=$(on ctl squeue --noheader --jobs="$job" --states=running --nodelist=node2 --format=%K | tr '\n' ' ')
[ -n "$on_node2" ] || die "no task of job $job runs on node2"
lost_daemon=slurmd-node2
netns_kill node2
netns_cut node2
echo "cluster: killed node2 (slurmd and its job steps: tasks $on_node2) and cut its link;" \
  "$(unfinished_shards "$lost" 6) of 6 shards unfinished"
node2_down() { [[ "$(on ctl sinfo --noheader --nodes=node2 --format=%t 2>/dev/null)" == down* ]]; }
wait_for 600 node2_down || die "Slurm did not mark node2 down in 60 s: $(on ctl sinfo --noheader 2>&1)"
step "Slurm marked node2 down"
# Slurm holds a requeued job for about two minutes before it may start
# again (its EligibleTime); lifted here to keep the step short, as an
# administrator may.
requeued_pending() { [ -n "$(on ctl squeue --noheader --jobs="$job" --states=pending --format=%i)" ]; }
wait_for 100 requeued_pending || die "the tasks of node2 were not requeued: $(on ctl squeue 2>&1)"
on ctl squeue --jobs="$job" --states=pending --format='%i %T eligible at %S' | sed 's/^/cluster: requeued: /'
for task in $on_node2; do on ctl scontrol update JobId="${job}_$task" StartTime=now; done
wait_for $((time_limit * 10)) job_gone || die "job $job did not end after node2 was lost: $(on ctl squeue 2>&1)"
[ "$(unfinished_shards "$lost" 6)" -eq 0 ] || die "$(unfinished_shards "$lost" 6) shards of job $job unfinished after it ended"
requeued=$(grep -cE "JobState=(REQUEUED|NODE_FAIL) .*ArrayJobId=$job " "$jobcomp" || true)
[ "$requeued" -ge 1 ] || die "the job completion log shows no task of job $job requeued"
resumed=$(grep -l '(resuming)' "$lost"-*.log | wc -l)
[ "$resumed" -ge 1 ] || die "no task of job $job resumed from its journal"
grep -h '(resuming)' "$lost"-*.log | sed 's/^/cluster: /'
echo "cluster: job $job: $requeued task(s) requeued from node2, the last runs on: $(nodes_of_array "$job")"
merge_and_compare "Slurm array with a node lost" long "$lost" 6

# --- 3. Slurm: stopped by scancel, then submitted again ---------------------
# The array is cancelled once every shard has made a checkpoint, and the same
# array submitted again continues the shards from their journals.
step "3. Slurm array stopped by scancel, then submitted again"
stopped=$work/stopped
job=$(submit_array "$year" "$stopped" --parsable --array=0-3 --cpus-per-task=1) || die "sbatch refused the array"
job=${job%%;*}
wait_for $((time_limit * 10)) checkpointed "$stopped" 4 job_gone || die "the shards of job $job made no checkpoint"
on ctl scancel "$job"
wait_for $((time_limit * 10)) job_gone || die "job $job still in the queue after scancel"
n=$(unfinished_shards "$stopped" 4)
if [ "$n" -eq 0 ]; then
  echo "cluster: warning: every shard finished before scancel; the resume is not exercised" >&2
else
  echo "cluster: scancel stopped $n of 4 shards"
fi
submit_array "$year" "$stopped" --wait --array=0-3 --cpus-per-task=1 --quiet ||
  die "the array submitted again failed or timed out (exit $?)"
resumed=$(grep -l '(resuming)' "$stopped"-*.log | wc -l)
[ "$resumed" -ge 4 ] || die "$resumed of 4 tasks resumed from their journals"
merge_and_compare "Slurm array stopped and resumed" year "$stopped" 4

# --- 4. GNU parallel over ssh, a host lost mid-run ---------------------------
step "4. GNU parallel over ssh to ${nodes[*]}, node3 lost mid-run"
netns_join node2
ssh-keygen -q -t ed25519 -N '' -f "$scratch/ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$scratch/ssh/id"
cp "$scratch/ssh/id.pub" "$scratch/ssh/authorized_keys"
if [ ! -d /run/sshd ]; then mkdir -p /run/sshd && chmod 755 /run/sshd && made_sshd_folder=1; fi
for node in "${nodes[@]}"; do
  cat >"$scratch/ssh/sshd-$node.conf" <<EOF
ListenAddress $(netns_address "$node")
HostKey $scratch/ssh/host_key
PidFile $scratch/run/sshd-$node.pid
AuthorizedKeysFile $scratch/ssh/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
StrictModes no
UsePAM no
EOF
  start_daemon "sshd-$node" "$node" /usr/sbin/sshd -D -e -f "$scratch/ssh/sshd-$node.conf"
done
for node in "${nodes[@]}"; do printf 'Host %s\n  HostName %s\n' "$node" "$(netns_address "$node")"; done >"$scratch/ssh/config"
cat >>"$scratch/ssh/config" <<EOF
Host *
  User root
  IdentityFile $scratch/ssh/id
  IdentitiesOnly yes
  UserKnownHostsFile $scratch/ssh/known_hosts
  StrictHostKeyChecking accept-new
  BatchMode yes
  ConnectTimeout 5
  ServerAliveInterval 2
  ServerAliveCountMax 3
EOF
ssh_ready() { on ctl ssh -F "$scratch/ssh/config" "$1" true 2>/dev/null; }
for node in "${nodes[@]}"; do
  wait_for 100 ssh_ready "$node" || die "no ssh to $node in 10 s: $(tail -n 3 "$scratch/log/sshd-$node.out")"
done
# The README's line with --retries, and --resume where a journal is there
# (a shard brought back after its host was lost).
over_ssh=$work/ssh
mkdir -p "$over_ssh"
logins=$(printf '2/%s,' "${nodes[@]}")
# Without --quiet, so that the resumes can be seen in its output.
on ctl parallel --ssh "ssh -F $scratch/ssh/config" --sshlogin "${logins%,}" --retries 3 --workdir "$over_ssh" \
  --joblog "$work/ssh.joblog" \
  "$tarn" search "$long" --shard {}/6 --threads 1 --output shard-{}-of-6.txt \
  '$(test -e shard-{}-of-6.txt.journal && echo --resume)' ::: 1 2 3 4 5 6 </dev/null >"$work/ssh.log" 2>&1 &
parallel_pid=$!
parallel_gone() { ! kill -0 "$parallel_pid" 2>/dev/null; }
wait_for $((time_limit * 10)) checkpointed "$over_ssh" 6 parallel_gone || die "the shards over ssh made no checkpoint"
lost_daemon=sshd-node3
on_node3=$(for pid in $(ip netns pids "$(netns_name node3)"); do
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -o -- '--shard [0-9]*/6' || true
done | sed 's/--shard \([0-9]*\)\/6/\1/' | sort -u | tr '\n' ' ')
[ -n "$on_node3" ] || die "no shard runs on node3"
netns_kill node3
netns_cut node3
echo "cluster: killed node3 (sshd and its shards $on_node3) and cut its link;" \
  "$(unfinished_shards "$over_ssh" 6) of 6 shards unfinished"
wait_for $((time_limit * 10)) parallel_gone || { kill "$parallel_pid"; die "GNU parallel did not end"; }
wait "$parallel_pid" || die "GNU parallel: $? shards failed for good: $(tail -n 5 "$work/ssh.log")"
sed 's/^/cluster: joblog: /' "$work/ssh.joblog"
# The joblog keeps each shard's last try: those of node3 ended elsewhere.
for k in $on_node3; do
  host=$(awk -F'\t' -v k="$k" 'NR > 1 && $1 == k { print $2 }' "$work/ssh.joblog")
  [ -n "$host" ] && [ "$host" != node3 ] || die "shard $k of node3 did not end on another host (joblog: ${host:-none})"
  grep -q "resuming shard-$k-of-6.txt " "$work/ssh.log" || die "shard $k of node3 was not resumed"
  echo "cluster: shard $k, lost with node3, resumed and finished on $host"
done
merge_and_compare "GNU parallel over ssh with a host lost" long "$over_ssh" 6

ok=1
step "done"
