#!/usr/bin/env bash
# The merge against the machine's own copy speed: `tarn merge` of a shard set
# of BYTES in 3 and in 15 shards into a regular file, beside `cat` of the
# same shards into a file and `cp --reflink=never` of that file, in turns
# (merge, cat, cp; ROUNDS times), every output synced to the disk before its
# clock stops (the merge syncs its own). Prints each time and the median's
# GB/s, and the merge's speed as a share of cat's and of cp's. Last, once a
# set (it uses the set up), `tarn merge --into-first`, which copies all but
# shard 1.
#
#   bash bench/merge_speed.sh [FOLDER [BYTES [ROUNDS]]]
#
# FOLDER (default: a new folder in /tmp) must hold about 2.2 x BYTES (the
# shards, the merge and one copy at a time); BYTES defaults to 2.4 GB, ROUNDS
# to 5. The shard sets are made by tarn_merge_shards (bench/) and removed at
# the end. Builds tarn and tarn_merge_shards in build/ unless TARN and
# TARN_MERGE_SHARDS name them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
folder=${1:-}
bytes=${2:-2400000000}
rounds=${3:-5}

if [ -z "${TARN:-}" ] || [ -z "${TARN_MERGE_SHARDS:-}" ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build -j4 --target tarn-cli tarn_merge_shards >/dev/null
fi
tarn=${TARN:-$root/build/tools/tarn/tarn}
maker=${TARN_MERGE_SHARDS:-$root/build/bench/tarn_merge_shards}

made_folder=0
if [ -z "$folder" ]; then
  folder=$(mktemp -d /tmp/tarn-merge-bench.XXXXXX)
  made_folder=1
fi
mkdir -p "$folder"
cleanup() {
  rm -f "$folder"/shard-*-of-*.txt "$folder"/shard-*-of-*.txt.journal "$folder"/merged.txt "$folder"/merged.txt.journal \
    "$folder"/cat.txt "$folder"/cp.txt
  [ "$made_folder" -eq 0 ] || rmdir "$folder" 2>/dev/null || true
}
trap cleanup EXIT

free=$(df --output=avail -B1 "$folder" | tail -n 1)
need=$((bytes * 22 / 10))
[ "$free" -ge "$need" ] || { echo "merge_speed: $folder has $free bytes free, needs $need" >&2; exit 1; }

# Seconds of a command, to the millisecond.
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rate() { echo "scale=2; $bytes / $1 / 1000000000" | bc; }

merge_once() { "$tarn" merge "$folder/merged.txt" "${shards[@]}" 2>/dev/null; }
cat_once() { cat "${shards[@]}" >"$folder/cat.txt" && sync "$folder/cat.txt"; }
into_first_once() { "$tarn" merge --into-first "$folder/merged.txt" "${shards[@]}" 2>/dev/null; }
cp_once() { cp --reflink=never "$folder/cat.txt" "$folder/cp.txt" && sync "$folder/cp.txt"; }

echo "merge_speed: $bytes bytes, $rounds rounds in turns, in $folder ($(df --output=fstype "$folder" | tail -n 1)), $(nproc) cores"
printf '| shards | merge s | cat s | cp s | merge GB/s | cat GB/s | cp GB/s | merge / cat | merge / cp | --into-first s |\n'
printf '|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for count in 3 15; do
  "$maker" "$folder" "$bytes" "$count"
  sync
  shards=()
  for ((k = 1; k <= count; k++)); do shards+=("$folder/shard-$k-of-$count.txt"); done
  merge_times=() cat_times=() cp_times=()
  for ((r = 0; r < rounds; r++)); do
    merge_times+=("$(seconds_of merge_once)")
    cat_times+=("$(seconds_of cat_once)")
    cp_times+=("$(seconds_of cp_once)")
    # The merged file has what cat wrote, past the shards' headers.
    [ "$(stat -c %s "$folder/merged.txt")" -le "$(stat -c %s "$folder/cat.txt")" ] || { echo "merge_speed: merged file too long" >&2; exit 1; }
    rm -f "$folder"/merged.txt "$folder"/merged.txt.journal "$folder"/cat.txt "$folder"/cp.txt
  done
  m=$(printf '%s\n' "${merge_times[@]}" | median)
  c=$(printf '%s\n' "${cat_times[@]}" | median)
  p=$(printf '%s\n' "${cp_times[@]}" | median)
  f=$(seconds_of into_first_once)
  printf '| %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f |\n' "$count" "$m" "$c" "$p" "$(rate "$m")" \
    "$(rate "$c")" "$(rate "$p")" "$(echo "scale=3; $c / $m" | bc)" "$(echo "scale=3; $p / $m" | bc)" "$f"
  echo "  rounds: merge ${merge_times[*]}; cat ${cat_times[*]}; cp ${cp_times[*]}" >&2
  rm -f "${shards[@]}" "${shards[@]/%/.journal}" "$folder"/merged.txt "$folder"/merged.txt.journal
done
