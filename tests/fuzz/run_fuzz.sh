#!/usr/bin/env bash
# Runs one fuzz target: first over every regression input, then for SECONDS over the seeds.
# usage: run_fuzz.sh TARGET SECONDS WORK_DIR CORPUS_DIR REGRESSION_DIR
set -euo pipefail
target=$1 seconds=$2 work=$3 corpus=$4 regressions=$5
mkdir -p "$work/corpus" "$work/crashes"
if compgen -G "$regressions/*" >/dev/null; then
  "$target" -runs=0 "$regressions"/*
fi
# The seeds are read, new inputs land in the scratch corpus; a crash input is kept in
# $work/crashes for regressions/.
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$work/crashes/" "$work/corpus" "$corpus"
