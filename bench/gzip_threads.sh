#!/usr/bin/env bash
# gzip input on many threads: the decoder alone (gzip_decode_run, output thrown
# away) at 1 thread (the one-thread decoder) and 4, 8 and 15, on a gzip -1
# copy, a copy at gzip's default level and a bgzip copy of the reads; then
# `identify` on the plain and the three gzip inputs at 8 threads, interleaved
# round by round, medians with min-max, and each input's peak memory. Outputs
# go to /dev/null.
#   bench/gzip_threads.sh [BUILD_DIR] [READS_FA] [ROUNDS]
# READS_FA defaults to $TMPDIR/threads-10000000.fa (bench/threads.sh makes it
# and the first two copies); the copies are made beside it when missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
fa=${2:-${TMPDIR:-/tmp}/threads-10000000.fa}
rounds=${3:-3}
[ -s "$fa.gz" ] || gzip -1 -c "$fa" >"$fa.gz"
gz6=${fa%.fa}.6.fa.gz
[ -s "$gz6" ] || gzip -c "$fa" >"$gz6"
if [ ! -s "$fa.bgz" ] && command -v bgzip >/dev/null; then
  bgzip -l 1 -@ 4 -c "$fa" >"$fa.bgz"
fi
inputs=("$fa" "$fa.gz" "$gz6")
[ -s "$fa.bgz" ] && inputs+=("$fa.bgz")
cat "${inputs[@]}" >/dev/null  # in the page cache

echo "$(basename "$fa"): $(du -Lh "$fa" | cut -f1) plain, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
for gz in "${inputs[@]:1}"; do
  echo "decoder alone, $(basename "$gz"):"
  "$build/bench/gzip_decode_run" "$gz" 1 4 8 15
done

log=$(mktemp)
for _ in $(seq "$rounds"); do
  for input in "${inputs[@]}"; do
    /usr/bin/time -f "$(basename "$input") %e %M" "$build/norva" identify "$input" -o /dev/null \
      --quiet --threads 8 2>>"$log"
  done
done
echo "identify --threads 8 (median, min-max of $rounds; peak RSS):"
for input in "${inputs[@]}"; do
  grep "^$(basename "$input") " "$log" | sort -k2 -n | awk -v n="$rounds" '
    { t[NR] = $2; if ($3 > rss) rss = $3 }
    END { printf "  %-28s %6.2f s (%.2f-%.2f)  %5.1f MiB\n", $1, t[int((n + 1) / 2)], t[1], t[n],
                 rss / 1024 }'
done
echo "load after: $(cut -d' ' -f1 /proc/loadavg)"
rm -f "$log"
