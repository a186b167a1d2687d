#!/usr/bin/env bash
# Sharded searches on a one-node Slurm cluster and through GNU parallel, each
# merged and compared byte for byte with a single run of the same request:
# the job array of scripts/slurm/tarn-array.sbatch with sbatch --wait, the
# README's parallel line with this host as the only login, and an array
# stopped by scancel and submitted again, which resumes every shard.
#
#   bash .ci/cluster.sh
#
# Installs slurm-wlm, munge and parallel when missing, builds tarn (target
# tarn-cli) unless TARN names a tarn program to use, and starts munged,
# slurmctld and slurmd of its own: configuration, key, sockets, state, spool,
# logs and pid files all live in one scratch folder, and the daemons listen on
# the first free pair of ports from TARN_SLURM_PORT (default 6817). Every
# daemon it started is stopped by its process id when the script ends, on
# failure too. Runs as root (CI does); needs no standard input.
#
#   TARN              tarn program to test (default: build/tools/tarn/tarn, built here)
#   TARN_SLURM_PORT   first port tried for slurmctld (slurmd takes the next one)
#   TARN_CLUSTER_KEEP 1 keeps the scratch folder (it is kept anyway on failure)
#   TARN_CLUSTER_STEP_SECONDS  time limit of the Slurm and the parallel step (300)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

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
step "using $tarn"

# --- scratch folder and cleanup ---------------------------------------------
# munged wants every folder above its socket searchable by all and writable
# only by its owner (or sticky, as /tmp is).
scratch=$(mktemp -d /tmp/tarn-cluster.XXXXXX)
chmod 755 "$scratch"
mkdir -p "$scratch"/{munge,run,slurm/state,slurm/spool,log,work}
chmod 700 "$scratch/munge"
# Settings of an enclosing Slurm job or user must not leak into this cluster.
for variable in $(compgen -e); do
  case $variable in SLURM_* | SBATCH_* | SALLOC_* | SRUN_* | SQUEUE_* | SINFO_*) unset "$variable" ;; esac
done
export SLURM_CONF=$scratch/slurm/slurm.conf

pids=()     # daemons started here, in start order
names=()
ok=0
cleanup() {
  local status=$?
  trap - EXIT
  if [ ${#pids[@]} -gt 0 ]; then
    # No job of ours may outlive slurmd (after a failure or a timeout).
    if ! queue_empty; then
      echo "cluster: cancelling the jobs left in the queue" >&2
      timeout 20 scancel --full --user=root >/dev/null 2>&1 || true
      wait_for 150 queue_empty || echo "cluster: jobs still queued: $(squeue --noheader 2>&1)" >&2
    fi
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
      stop_daemon "${names[$i]}" "${pids[$i]}"
    done
    stop_leftover_steps
  fi
  if [ "$ok" -ne 1 ]; then
    echo "cluster: scratch folder kept: $scratch; the ends of its logs:" >&2
    tail -n 8 "$scratch"/log/*.log "$scratch"/log/munged.out "$scratch"/work/*.log >&2 2>/dev/null || true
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

# Starts a daemon in the foreground of a background job and records its pid.
start_daemon() {
  local name=$1
  shift
  "$@" >"$scratch/log/$name.out" 2>&1 &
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
    kill -0 "${pids[$i]}" 2>/dev/null || die "${names[$i]} exited; see $scratch/log/${names[$i]}.out"
  done
}

queue_empty() { [ -z "$(timeout 10 squeue --noheader --format=%i 2>/dev/null)" ]; }

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# --- munge ------------------------------------------------------------------
socket=$scratch/run/munge.socket
mungekey --create --keyfile="$scratch/munge/munge.key"
start_daemon munged munged --foreground --socket="$socket" --key-file="$scratch/munge/munge.key" \
  --pid-file="$scratch/run/munged.pid" --log-file="$scratch/log/munged.log" --seed-file="$scratch/munge/munged.seed"
wait_for 100 test -S "$socket" || { daemon_alive; die "munged made no socket in 10 s"; }
munge --socket="$socket" --no-input | unmunge --socket="$socket" >/dev/null || die "munge cannot decode its own credential"

# --- slurm ------------------------------------------------------------------
host=$(hostname -s)
port=${TARN_SLURM_PORT:-6817}
while ! port_free "$port" || ! port_free $((port + 1)); do
  port=$((port + 2))
  [ "$port" -lt 65000 ] || die "no free pair of ports for slurmctld and slurmd"
done
cat >"$SLURM_CONF" <<EOF
# A one-node cluster for .ci/cluster.sh; every path is in $scratch.
ClusterName=tarn-ci
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=ci Nodes=$host Default=YES MaxTime=INFINITE State=UP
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
ReturnToService=2
MpiDefault=none
MailProg=/bin/true
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
StateSaveLocation=$scratch/slurm/state
SlurmdSpoolDir=$scratch/slurm/spool
SlurmctldPidFile=$scratch/run/slurmctld.pid
SlurmdPidFile=$scratch/run/slurmd.pid
SlurmctldLogFile=$scratch/log/slurmctld.log
SlurmdLogFile=$scratch/log/slurmd.log
EOF
start_daemon slurmctld slurmctld -D -c -f "$SLURM_CONF"
start_daemon slurmd slurmd -D -f "$SLURM_CONF"
node_idle() { daemon_alive; [ "$(sinfo --noheader --nodes="$host" --format=%t 2>/dev/null)" = idle ]; }
wait_for 600 node_idle || die "node $host not idle after 60 s: $(sinfo --noheader 2>&1)"
step "node $host idle (ports $port and $((port + 1)), $(nproc) CPUs)"

# --- the requests and the single run ----------------------------------------
# IvSearch over three Timer0 values; DATES, TIMES and BOUNDS as timecalc takes
# them.
write_request() {
  cat >"$1" <<EOF
{
  "dateRange": [$2],
  "timeRange": [$3],
  "timer0Min": 3193,
  "timer0Max": 3195,
  "minTimer0Hits": 1,
  "word5High": 96,
  "messageWord6": 4660,
  "messageWord7": 1450744508,
  "ivFrameMin": 0,
  "ivFrameMax": 5,
  "ivBounds": [$4],
  "hiddenPowerType": -1
}
EOF
}
work=$scratch/work
# 15:00 to 15:59 of one day, H and A of 31: 60 work units, a few dozen lines.
request=$work/request.json
write_request "$request" "13, 1, 2, 13, 1, 2" "15, 0, 0, 15, 59, 59" "31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0, 0"
step "single run"
"$tarn" search "$request" --threads 1 --output "$work/single.txt" --quiet
echo "cluster: single run: $(($(wc -l <"$work/single.txt") - 1)) lines, $(wc -c <"$work/single.txt") bytes"

# Each shard with two threads (one on a one-core machine); a hung step is
# stopped after a while rather than holding CI.
threads=$(( $(nproc) >= 2 ? 2 : 1 ))
time_limit=${TARN_CLUSTER_STEP_SECONDS:-300}

compare() {
  local what=$1 merged=$2
  if ! cmp "$work/single.txt" "$merged"; then
    die "$what: the merged file differs from the single run"
  fi
  echo "cluster: $what: merged file identical to the single run ($(wc -c <"$merged") bytes)"
}

# --- Slurm job array --------------------------------------------------------
step "sbatch --wait --array=0-3 scripts/slurm/tarn-array.sbatch"
mkdir -p "$work/slurm"
TARN=$tarn timeout "$time_limit" sbatch --wait --array=0-3 --cpus-per-task="$threads" --chdir="$work" \
  --output="$work/slurm-%A_%a.log" --quiet scripts/slurm/tarn-array.sbatch "$request" "$work/slurm" ||
  die "the job array failed or timed out (exit $?)"
for k in 1 2 3 4; do
  [ -f "$work/slurm/shard-$k-of-4.txt" ] || die "the job array wrote no shard-$k-of-4.txt"
done
grep -h '^tarn-array:' "$work"/slurm-*.log | sed 's/^/cluster: /' || true
# Given out of order on purpose: merge sorts by the shards' own numbers.
"$tarn" merge "$work/slurm.txt" "$work"/slurm/shard-{3,1,4,2}-of-4.txt
compare "Slurm array" "$work/slurm.txt"
if "$tarn" merge "$work/three.txt" "$work"/slurm/shard-{1,2,4}-of-4.txt 2>"$work/three.err"; then
  die "tarn merge took 3 of the 4 shards"
fi
echo "cluster: merge of 3 of the 4 shards refused: $(cat "$work/three.err")"

# --- GNU parallel -----------------------------------------------------------
# The README's line for several hosts, with this host (":") as the only login.
step "GNU parallel, 4 shards on this host"
mkdir -p "$work/parallel"
timeout "$time_limit" parallel --sshlogin 4/: --workdir "$work/parallel" \
  "$tarn" search "$request" --shard {}/4 --threads "$threads" --output shard-{}-of-4.txt --quiet ::: 1 2 3 4 </dev/null ||
  die "GNU parallel: failed or timed out (exit $?: the number of shards that failed)"
"$tarn" merge "$work/parallel.txt" "$work"/parallel/shard-*-of-4.txt
compare "GNU parallel" "$work/parallel.txt"

# --- Slurm: stopped by scancel, then submitted again ------------------------
# A search long enough for each shard to run for seconds: the array is
# cancelled once every shard has made a checkpoint, and the same array
# submitted again continues the shards from their journals.
step "Slurm array stopped by scancel, then submitted again"
# The whole of 2013, H, A and B of 31: 525,600 work units, seconds a shard.
year=$work/year.json
write_request "$year" "13, 1, 1, 13, 12, 31" "0, 0, 0, 23, 59, 59" "31, 31, 31, 31, 31, 31, 31, 31, 31, 0, 0, 0"
# On every core this time, so that threads and shards are compared too;
# over the single run of the first request (--overwrite: a finished result
# of another search is otherwise kept).
"$tarn" search "$year" --output "$work/single.txt" --quiet --overwrite
echo "cluster: single run of the year: $(($(wc -l <"$work/single.txt") - 1)) lines, $(wc -c <"$work/single.txt") bytes"
mkdir -p "$work/stopped"
job=$(TARN=$tarn sbatch --parsable --array=0-3 --cpus-per-task=1 --chdir="$work" \
  --output="$work/stopped-%A_%a.log" scripts/slurm/tarn-array.sbatch "$year" "$work/stopped") ||
  die "sbatch refused the array"
job=${job%%;*}
job_gone() { [ -z "$(squeue --noheader --jobs="$job" --format=%i 2>/dev/null)" ]; }
# The journal's first record is written at the start; a second one is a
# checkpoint after finished work units. A job that ends first has failed.
checkpointed() {
  local k records
  for k in 1 2 3 4; do
    records=$(grep -cE '^(done|finished) ' "$work/stopped/shard-$k-of-4.txt.journal" 2>/dev/null || true)
    if [ "${records:-0}" -lt 2 ]; then
      ! job_gone || die "job $job ended before every shard made a checkpoint"
      return 1
    fi
  done
}
wait_for $((time_limit * 10)) checkpointed || die "the shards of job $job made no checkpoint"
scancel "$job"
wait_for $((time_limit * 10)) job_gone || die "job $job still in the queue after scancel"
stopped=0
for k in 1 2 3 4; do
  grep -q '^finished ' "$work/stopped/shard-$k-of-4.txt.journal" || stopped=$((stopped + 1))
done
if [ "$stopped" -eq 0 ]; then
  echo "cluster: warning: every shard finished before scancel; the resume is not exercised" >&2
else
  echo "cluster: scancel stopped $stopped of 4 shards"
fi
TARN=$tarn timeout "$time_limit" sbatch --wait --array=0-3 --cpus-per-task="$threads" --chdir="$work" \
  --output="$work/resumed-%A_%a.log" --quiet scripts/slurm/tarn-array.sbatch "$year" "$work/stopped" ||
  die "the array submitted again failed or timed out (exit $?)"
resumed=$(grep -l '(resuming)' "$work"/resumed-*.log | wc -l)
[ "$resumed" -eq 4 ] || die "$resumed of 4 tasks resumed from their journals"
"$tarn" merge "$work/stopped.txt" "$work"/stopped/shard-*-of-4.txt
compare "Slurm array stopped and resumed" "$work/stopped.txt"

ok=1
step "done"
