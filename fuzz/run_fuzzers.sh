#!/usr/bin/env bash
# Runs every fuzzer for a bounded time, two at a time, starting from its seed corpus in the
# repository (fuzz/corpus/<name>, only read) and a working corpus in the build directory.
# A fuzzer that finds a fault fails the run; the input that shows it is kept in
# <build>/artifacts/ and the fault gets a regression test of its own.
# Usage: run_fuzzers.sh <fuzz build dir> [seconds per fuzzer, default 60]
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
fuzzers=(measurement_reader number_text windows1252 gif_writer)

mkdir -p "$build/artifacts" "$build/logs"
run_one() {
  local name=$1
  local work="$build/corpus/$name"
  mkdir -p "$work"
  (cd "$build" && ./fuzz_"$name" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len=12000 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
      "$work" "$here/corpus/$name" > "$build/logs/$name.log" 2>&1)
}

status=0
pids=()
for name in "${fuzzers[@]}"; do
  run_one "$name" &
  pids+=($!)
  # Two at a time: the machine has two cores.
  if [ ${#pids[@]} -eq 2 ]; then
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    pids=()
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

printf '%-20s %12s %8s %8s %s\n' fuzzer executions cov ft result
for name in "${fuzzers[@]}"; do
  log="$build/logs/$name.log"
  execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | awk '{print $2}')
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)
  cov=$(echo "$done_line" | grep -o 'cov: [0-9]*' | awk '{print $2}')
  ft=$(echo "$done_line" | grep -o 'ft: [0-9]*' | awk '{print $2}')
  if grep -q -E 'ERROR: libFuzzer|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer|runtime error' "$log"; then
    result="FAULT (see $log)"
    status=1
  else
    result=ok
  fi
  printf '%-20s %12s %8s %8s %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $status
