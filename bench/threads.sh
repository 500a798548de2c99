#!/usr/bin/env bash
# Identification on many threads: 10 million simulated reads, identified at
# 1, 8 and 15 threads (speed-up against one thread), the same input gzipped at
# 8 threads (time against plain), and the peak memory at 15 threads. Outputs
# go to /dev/null, so the disk's write speed and the final sync are not timed.
# Each figure is the best of ROUNDS runs (3), as other work on the machine only
# slows a run down; the load average is printed with them.
#   bench/threads.sh [BUILD_DIR] [READS] [GERMLINE_DIR] [ROUNDS]
# The reads are made in $TMPDIR (kept as threads-READS.fa for a second run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
reads=${2:-10000000}
germ=${3:-$top/../shared/germline}
rounds=${4:-3}
tmp=${TMPDIR:-/tmp}
fa=$tmp/threads-$reads.fa
if [ ! -s "$fa" ]; then
  python3 "$top/tools/simulate_reads.py" -n "$reads" --seed 11 --error-rate 0.01 --clean-headers \
    -o "$fa" -t "$tmp/threads-$reads.tsv" \
    "$germ/mouse_TRAV.fasta" "$germ/mouse_TRAV.translate" \
    "$germ/mouse_TRAJ.fasta" "$germ/mouse_TRAJ.translate"
fi
[ -s "$fa.gz" ] || gzip -1 -c "$fa" >"$fa.gz"
cat "$fa" "$fa.gz" >/dev/null  # both in the page cache, as a second run would find them

# Prints the best wall seconds and the largest peak RSS (KiB) of the rounds.
measure() {
  local input=$1 threads=$2 log
  log=$(mktemp)
  for _ in $(seq "$rounds"); do
    /usr/bin/time -v "$build/norva" identify "$input" -o /dev/null --quiet --threads "$threads" \
      2>>"$log"
  done
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i];
                if (best == "" || s < best) best = s }
              /Maximum resident set size/ { if ($2 > rss) rss = $2 }
              END { printf "%.2f %d\n", best, rss }' "$log"
  rm -f "$log"
}

echo "reads: $reads ($(du -Lh "$fa" | cut -f1) plain, $(du -Lh "$fa.gz" | cut -f1) gzip), $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
read -r t1 m1 < <(measure "$fa" 1)
read -r t8 m8 < <(measure "$fa" 8)
read -r t15 m15 < <(measure "$fa" 15)
read -r g8 gm8 < <(measure "$fa.gz" 8)
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"
awk -v t1="$t1" -v t8="$t8" -v t15="$t15" -v g8="$g8" -v m15="$m15" -v r="$reads" 'BEGIN {
  printf "1 thread:    %7.2f s  %6.2f M reads/s\n", t1, r / t1 / 1e6
  printf "8 threads:   %7.2f s  %5.1fx  (goal >= 6x)\n", t8, t1 / t8
  printf "15 threads:  %7.2f s  %5.1fx  (goal >= 10x)\n", t15, t1 / t15
  printf "gzip, 8 threads: %7.2f s  %4.2fx the plain input (goal <= 1.2x)\n", g8, g8 / t8
  printf "peak RSS at 15 threads: %.1f MiB (goal <= 64)\n", m15 / 1024 }'
