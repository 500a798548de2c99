#!/usr/bin/env bash
# Accuracy of identification on simulated reads, error-free and at 1 substitution in 100 bases.
#   bench/accuracy.sh [BUILD_DIR] [READS] [GERMLINE_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
reads=${2:-100000}
germ=${3:-$top/../shared/germline}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rate in 0 0.01; do
  python3 "$top/tools/simulate_reads.py" -n "$reads" --seed 7 --error-rate "$rate" --clean-headers \
    -o "$work/reads.fa" -t "$work/truth.tsv" \
    "$germ/mouse_TRAV.fasta" "$germ/mouse_TRAV.translate" \
    "$germ/mouse_TRAJ.fasta" "$germ/mouse_TRAJ.translate"
  echo "== substitution rate $rate"
  "$build/bench/accuracy_run" "$work/reads.fa" "$work/truth.tsv" "$top/data/MMTRA.VDB" "$top/data/MMTRA.JDB"
done
