#!/usr/bin/env bash
# Six light curves through eclipsefit-slurm on a private single-node Slurm cluster on localhost,
# compared with local batch runs of the same files and the same base seed:
# - every per-file JSON, fits file, result file, picture and chi² log equals, byte for byte, the one
#   a local `eclipsefit --batch FILE --seed S+i` writes with the same paths;
# - the result files and JSON of one local `eclipsefit --batch` over all six files with --seed S
#   agree as well (the seed of file i is S+i);
# - summary.csv equals what `eclipsefit --summarize` writes, and says what the JSON files say;
# - the sixth file is broken on purpose: its task fails and is marked failed, the other five complete;
# - the user's sbatch options (partition, time limit, account, array throttle) reach the jobs;
# - no process is left behind.
# Runs as root only (the cluster's daemons need it); elsewhere it skips (exit 77) with a message.
# Usage: slurm_test.sh <eclipsefit binary> <source folder>
set -euo pipefail
program=$(realpath "$1")
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/cluster.sh"
cluster_require "the Slurm cluster test" munged mungekey munge unmunge slurmctld slurmd sbatch squeue sinfo scancel scontrol
# The cluster path runs eclipsefit's batch mode; without it there is nothing to compare.
# (A program without it would open its window: the time limit ends that.)
QT_QPA_PLATFORM=offscreen timeout 30 "$program" --batch --help > /dev/null 2>&1 ||
  fail "$program has no batch mode (eclipsefit --batch --help fails)"

work=$(mktemp -d /tmp/eclipsefit-slurm-test.XXXXXX)
chmod 711 "$work"
trap 'cluster_finish "$work"' EXIT
trap 'exit 130' INT TERM HUP

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f s", b - a }'; }

# --- Six files: five synthetic light curves, the sixth broken on line 3 -----------------------
data=$work/data
python3 "$source_dir/scripts/make_sample_data.py" --synthetic "$data" 5
printf '2.00000;0.39000;0.010\r\n2.00500;0.39100;0.010\r\n2.01000;kaputt;0.010\r\n' > "$data/kaputt.csv"
files=("$data"/lichtkurve_{0..4}.csv "$data/kaputt.csv")
names=(000-lichtkurve_0 001-lichtkurve_1 002-lichtkurve_2 003-lichtkurve_3 004-lichtkurve_4 005-kaputt)
seed=4711
options=(--count 200)

# --- Local runs, into the folder the cluster will write later (the paths in the files agree) ---
out=$work/out
mkdir -p "$out"
for i in "${!files[@]}"; do
  n=${names[$i]}
  mkdir -p "$out/tasks/$n"
  status=0
  (cd "$out/tasks/$n" && "$program" --batch "${files[$i]}" --seed $((seed + i)) "${options[@]}" \
    --result "$out/${n}res.txt" --fits "$out/$n-fits.csv" --picture "$out/$n.gif" \
    --figure "$out/$n.figure.png" --json \
    > "$out/$n.json" 2> "$out/$n.err") || status=$?
  if [ "$i" -lt 5 ]; then
    [ $status -eq 0 ] || fail "local batch of ${files[$i]} ended with $status: $(cat "$out/$n.err")"
  else
    [ $status -eq 2 ] || fail "local batch of the broken file ended with $status, not 2"
  fi
done
mv "$out" "$work/local"

multi=$work/multi
mkdir -p "$multi"
status=0
(cd "$multi" && "$program" --batch "${files[@]}" --seed $seed "${options[@]}" --json \
  > "$multi/all.json" 2> "$multi/all.err") || status=$?
[ $status -eq 2 ] || fail "local batch of all six files ended with $status, not 2 (one file is refused)"

# --- The cluster ------------------------------------------------------------------------------
t_start=$(now)
cluster_start "$work/cluster" || fail "private Slurm cluster did not start"
t_up=$(now)

status=0
# A summary job that waited with afterok would never start after the failed task: the time limit
# turns that into a failure instead of a hang.
ECLIPSEFIT=$program ECLIPSEFIT_SLURM_POLL=0.2 timeout 120 "$source_dir/scripts/eclipsefit-slurm" --wait \
  -p test -t 5 -A sternwarte --array=%4 -- "$out" "${files[@]}" -- --seed $seed "${options[@]}" \
  > "$work/submit.txt" 2>&1 || status=$?
t_done=$(now)
cat "$work/submit.txt"
[ $status -eq 1 ] || fail "eclipsefit-slurm --wait returned $status, not 1 (one file fails)"
mapfile -t jobs < <(sed -n 's/^Job \([0-9][0-9]*\):.*/\1/p' "$work/submit.txt")
[ ${#jobs[@]} -eq 2 ] || fail "expected two job ids in the output"

# The user's sbatch options reached the array job.
job_info=$(scontrol show job "${jobs[0]}")
grep -q "Partition=test" <<< "$job_info" || fail "partition not passed to the array job"
grep -q "TimeLimit=00:05:00" <<< "$job_info" || fail "time limit not passed to the array job"
grep -q "ArrayTaskThrottle=4" <<< "$job_info" || fail "array throttle not passed"
grep -q "Account=sternwarte" <<< "$job_info" || fail "account not passed to the array job"

cluster_stop
t_stop=$(now)
left=$(cluster_processes)
[ -z "$left" ] || fail "processes left behind: $left"

# --- Compare ----------------------------------------------------------------------------------
for i in 0 1 2 3 4; do
  n=${names[$i]}
  [ "$(cat "$out/$n.exit")" = 0 ] || fail "task $i: exit status $(cat "$out/$n.exit")"
  for f in "$n.json" "$n-fits.csv" "${n}res.txt" "$n.gif" "$n.figure.png"; do
    [ -s "$out/$f" ] || fail "task $i wrote no $f"
    cmp "$work/local/$f" "$out/$f" || fail "$f differs from the local batch run"
  done
  # The chi² log, where batch mode writes one into the working folder.
  if [ -e "$work/local/tasks/$n/test.txt" ] || [ -e "$out/tasks/$n/test.txt" ]; then
    cmp "$work/local/tasks/$n/test.txt" "$out/tasks/$n/test.txt" || fail "chi² log of task $i differs"
  fi
  [ ! -s "$out/$n.err" ] || fail "task $i wrote messages: $(cat "$out/$n.err")"
  name=$(basename "${files[$i]}" .csv)
  cmp "$data/${name}res.txt" "$out/${n}res.txt" ||
    fail "${n}res.txt differs from the result file of the local batch over all six files"
done
n=${names[5]}
[ "$(cat "$out/$n.exit")" = 2 ] || fail "the broken file's task ended with $(cat "$out/$n.exit"), not 2"
grep -q "kaputt.csv" "$out/$n.err" || fail "the broken file's message does not name it: $(cat "$out/$n.err")"
for f in "$n.json" "${n}res.txt" "$n-fits.csv" "$n.gif" "$n.figure.png"; do
  [ ! -e "$out/$f" ] || fail "the broken file's task left $f"
done
[ ! -e "$data/kaputtres.txt" ] || fail "the local batch over six files left a result file for the broken one"

# The JSON of the run over all six files: one document per evaluated file, equal to the cluster's
# but for the result file's name (beside the data there, in the output folder here).
python3 - "$multi/all.json" "$out" "${names[@]:0:5}" <<'PY' || fail "JSON of the local batch over all six files"
import json, sys
text = open(sys.argv[1]).read()
decoder, pos, docs = json.JSONDecoder(), 0, []
while pos < len(text):
    while pos < len(text) and text[pos].isspace():
        pos += 1
    if pos == len(text):
        break
    doc, pos = decoder.raw_decode(text, pos)
    docs.extend(doc if isinstance(doc, list) else [doc])
names = sys.argv[3:]
assert len(docs) == len(names), f"{len(docs)} JSON documents, expected {len(names)}"
for doc, name in zip(docs, names):
    cluster = json.load(open(f"{sys.argv[2]}/{name}.json"))
    for d in (doc, cluster):
        d["inputs"].pop("resultFile", None)
    assert doc == cluster, f"{name}: JSON differs"
PY

# summary.csv: what eclipsefit --summarize writes anywhere, and what the JSON files say.
mkdir "$work/again"
cp "$out"/manifest.tsv "$out"/*.json "$out"/*.exit "$out"/*.err "$work/again/"
status=0
"$program" --summarize "$work/again" || status=$?
[ $status -eq 1 ] || fail "eclipsefit --summarize returned $status, not 1"
cmp "$out/summary.csv" "$work/again/summary.csv" || fail "summary.csv differs from eclipsefit --summarize"
[ "$(cat "$out/summary.exit")" = 1 ] || fail "summary job ended with $(cat "$out/summary.exit")"
python3 - "$out" $seed "${names[@]}" <<'PY' || fail "summary.csv"
import csv, json, sys
out, seed, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
with open(f"{out}/summary.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
assert len(rows) == 6, f"{len(rows)} lines"
for i, (row, name) in enumerate(zip(rows, names)):
    assert int(row["seed"]) == seed + i, f"line {i}: seed {row['seed']}"
    if i == 5:
        assert row["status"] == "failed" and row["exitStatus"] == "2", row
        assert "kaputt.csv" in row["message"], row["message"]
        continue
    assert row["status"] == "ok" and row["exitStatus"] == "0" and row["message"] == "", row
    doc = json.load(open(f"{out}/{name}.json"))
    assert row["file"] == doc["file"]
    assert float(row["completedFits"]) == doc["completedFits"]
    for group in ("parameters", "durations"):
        for q, stats in doc[group].items():
            for s in ("mean", "spread", "median", "p16", "p84"):
                want = stats[s]
                got = row[f"{q}_{s}"]
                assert (got == "" if want is None else float(got) == want), f"{name} {q}_{s}: {got} != {want}"
PY

echo "slurm: cluster up in $(elapsed "$t_start" "$t_up"), array and summary in $(elapsed "$t_up" "$t_done"), stopped in $(elapsed "$t_done" "$t_stop")"
