#!/usr/bin/env bash
#SBATCH --job-name=tarn
#SBATCH --output=tarn-%A_%a.log
#SBATCH --open-mode=append
#SBATCH --requeue
#
# One shard of a tarn search per task of a Slurm job array.
#
#   sbatch --array=0-3 --cpus-per-task=8 scripts/slurm/tarn-array.sbatch REQUEST [OUTPUT_DIR [SEARCH_OPTION...]]
#   tarn merge result.txt OUTPUT_DIR/shard-*-of-4.txt      # once every task has finished
#
# Task i of an array of N tasks whose smallest task id is m (step s) runs
# `tarn search REQUEST --shard K/N` with K = (i - m) / s + 1, so --array=0-3
# gives the shards 1/4 to 4/4 and --array=1-16:5 shards 1/4 to 4/4 as well.
# The array must be one range (a step and a %limit are fine, a list such as
# 1,4,9 is not): every shard has to run exactly once for the merge.
#
# Each task writes OUTPUT_DIR/shard-K-of-N.txt and its journal
# (shard-K-of-N.txt.journal), the names `tarn merge` takes, in any order.
# A task whose journal is already there (a task that was requeued, or the
# array submitted again after a time limit or scancel) continues with
# --resume: an unfinished shard from its last checkpoint, a finished one ends
# at once. --requeue has Slurm put a task back in the queue when its node
# fails (or is rebooted or preempted); it then runs on another node and
# resumes there, since OUTPUT_DIR is on the file system every node shares.
# The log is appended to, so a requeued task keeps the lines of its first
# run. The resume refuses a request changed since; delete the shard files
# to start afresh.
#
# Arguments, or the environment variables of the same meaning when an
# argument is not given:
#   REQUEST      TARN_REQUEST     request file (.toml, or .json with timecalc's names)
#   OUTPUT_DIR   TARN_OUTPUT_DIR  folder for the shard files (default: the
#                                 folder sbatch was called from); created if missing
#   SEARCH_OPTION...              further `tarn search` options, e.g. --force
#   TARN                          the tarn program (default: tarn from PATH)
# --threads is SLURM_CPUS_PER_TASK (sbatch --cpus-per-task), 1 when unset, as
# Slurm then gives the task one CPU.
# Relative paths are taken from the folder sbatch was called from.
#
# The exit status is tarn's: 0 done, 1 I/O error, 2 bad request, 143 when
# Slurm stopped the task (time limit, scancel); sbatch --wait returns the
# highest of the array.
set -euo pipefail

fail() {
  echo "tarn-array: $*" >&2
  exit 2
}

request=${1:-${TARN_REQUEST:-}}
output_dir=${2:-${TARN_OUTPUT_DIR:-${SLURM_SUBMIT_DIR:-.}}}
shift $(($# < 2 ? $# : 2))
tarn=${TARN:-tarn}

[ -n "$request" ] || fail "no request file: give it as the first argument or in TARN_REQUEST"
command -v "$tarn" >/dev/null || fail "no tarn program '$tarn': put tarn on PATH or name it in TARN"
[ -n "${SLURM_ARRAY_TASK_ID:-}" ] || fail "not a task of a job array: submit with sbatch --array=0-N"
[ -z "${SLURM_SUBMIT_DIR:-}" ] || cd "$SLURM_SUBMIT_DIR"

id=$SLURM_ARRAY_TASK_ID
min=${SLURM_ARRAY_TASK_MIN:-0}
max=${SLURM_ARRAY_TASK_MAX:-$id}
step=${SLURM_ARRAY_TASK_STEP:-1}
count=${SLURM_ARRAY_TASK_COUNT:-}
[ -n "$count" ] || fail "SLURM_ARRAY_TASK_COUNT is not set (Slurm older than 18.08?)"
if (( (max - min) % step != 0 || (max - min) / step + 1 != count || (id - min) % step != 0 )); then
  fail "the array must be one range such as --array=0-$((count - 1)); task ids $min to $max step $step are $count tasks"
fi
shard=$(( (id - min) / step + 1 ))

mkdir -p "$output_dir"
output="$output_dir/shard-$shard-of-$count.txt"
threads=${SLURM_CPUS_PER_TASK:-1}
resume=()
if [ -e "$output.journal" ]; then resume=(--resume); fi

echo "tarn-array: task $id of job ${SLURM_ARRAY_JOB_ID:-?} on $(hostname -s): shard $shard/$count," \
     "$threads thread(s), $output${resume:+ (resuming)}"
exec "$tarn" search "$request" --shard "$shard/$count" --threads "$threads" --output "$output" "${resume[@]}" "$@"
