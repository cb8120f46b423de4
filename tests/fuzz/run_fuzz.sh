#!/usr/bin/env bash
# A bounded fuzzing run: the fuzzer's log goes to LOG, the final figures to the output.
#   run_fuzz.sh FUZZER SECONDS CORPUS SEEDS LOG
set -uo pipefail
fuzzer=$1 seconds=$2 corpus=$3 seeds=$4 log=$5
"$fuzzer" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 "$corpus" "$seeds" >"$log" 2>&1
status=$?
grep -E '^#[0-9]+[[:space:]]+DONE|^Done [0-9]+ runs|^stat::number_of_executed_units|^stat::peak_rss_mb' "$log"
echo "crashes: $(ls "$(dirname "$log")" | grep -c "^crash-" || true)"
if [[ $status -ne 0 ]]; then
    tail -n 60 "$log"
fi
exit $status
