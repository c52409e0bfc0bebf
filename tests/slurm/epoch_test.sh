#!/usr/bin/env bash
# An epoch series (--ephemeris --secondary) through eclipsefit-slurm on a private single-node
# Slurm cluster on localhost, against local batch runs with the task's options and seeds:
# - the options pass through to the tasks, which write a picture and a figure per epoch and their
#   timing table, byte for byte as the local runs write them;
# - summary.csv gets a line per epoch ("file#E", "file#Es" for a secondary) with that epoch's
#   numbers from its JSON line.
# Runs as root only (the cluster's daemons need it); elsewhere it skips (exit 77) with a message.
# Usage: epoch_test.sh <eclipsefit binary> <source folder>
set -euo pipefail
program=$(realpath "$1")
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/cluster.sh"
cluster_require "the Slurm epoch-series test" munged mungekey munge unmunge slurmctld slurmd sbatch squeue sinfo scancel scontrol

work=$(mktemp -d /tmp/eclipsefit-slurm-epochs.XXXXXX)
chmod 711 "$work"
trap 'cluster_finish "$work"' EXIT
trap 'exit 130' INT TERM HUP

# A series of three primaries (a fourth with too few points) and one of primaries and secondaries.
data=$work/data
mkdir -p "$data"
cp "$source_dir/tests/golden/inputs/epochen_btjd.csv" "$source_dir/tests/golden/inputs/epochen_eb.csv" "$data/"
files=("$data/epochen_btjd.csv" "$data/epochen_eb.csv")
names=(000-epochen_btjd 001-epochen_eb)
seed=90
options=(--time btjd --ephemeris 1700.625,0.9 --secondary --count 20)

out=$work/out
mkdir -p "$out"
for i in "${!files[@]}"; do
  n=${names[$i]}
  mkdir -p "$out/tasks/$n"
  (cd "$out/tasks/$n" && "$program" --batch "${files[$i]}" --seed $((seed + i)) "${options[@]}" --threads 1 \
    --result "$out/${n}res.txt" --fits "$out/$n-fits.csv" --picture "$out/$n-{epoch}.gif" \
    --figure "$out/$n-{epoch}.figure.png" --timings "$out/$n-timings.csv" --json \
    > "$out/$n.json" 2> "$out/$n.err") || fail "local batch of ${files[$i]}: $(cat "$out/$n.err")"
done
mv "$out" "$work/local"

cluster_start "$work/cluster" || fail "private Slurm cluster did not start"
status=0
ECLIPSEFIT=$program ECLIPSEFIT_SLURM_POLL=0.2 timeout 120 "$source_dir/scripts/eclipsefit-slurm" --wait \
  -p test -t 5 -- "$out" "${files[@]}" -- --seed $seed "${options[@]}" > "$work/submit.txt" 2>&1 || status=$?
cat "$work/submit.txt"
[ $status -eq 0 ] || fail "eclipsefit-slurm --wait returned $status, not 0"
cluster_stop

expected=(000-epochen_btjd-0.gif 000-epochen_btjd-1.gif 000-epochen_btjd-2.gif 001-epochen_eb-0.gif
          001-epochen_eb-0s.gif 001-epochen_eb-1.gif 001-epochen_eb-1s.gif)
for f in "${expected[@]}"; do
  [ -s "$out/$f" ] || fail "no $f"
  cmp "$work/local/$f" "$out/$f" || fail "$f differs from the local batch run"
  figure=${f%.gif}.figure.png
  cmp "$work/local/$figure" "$out/$figure" || fail "$figure differs from the local batch run"
done
for n in "${names[@]}"; do
  for f in "$n.json" "$n-fits.csv" "${n}res.txt" "$n-timings.csv"; do
    [ -s "$out/$f" ] || fail "no $f"
    cmp "$work/local/$f" "$out/$f" || fail "$f differs from the local batch run"
  done
done
grep -q "Epoche 3 (primär" "$out/000-epochen_btjd.err" || fail "the epoch of too few points is not named"

python3 - "$out" "${names[@]}" <<'PY' || fail "summary.csv"
import csv, json, sys
out, names = sys.argv[1], sys.argv[2:]
with open(f"{out}/summary.csv", newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
want = []
for name in names:
    for line in open(f"{out}/{name}.json"):
        doc = json.loads(line)
        if "epoch" in doc:
            e = doc["epoch"]
            want.append((doc["file"] + "#" + str(e["number"]) + ("s" if e["kind"] == "secondary" else ""), doc))
assert [r["file"].rsplit("/", 1)[-1] for r in rows] == [
    "epochen_btjd.csv#0", "epochen_btjd.csv#1", "epochen_btjd.csv#2",
    "epochen_eb.csv#0", "epochen_eb.csv#0s", "epochen_eb.csv#1", "epochen_eb.csv#1s"], [r["file"] for r in rows]
for row, (file, doc) in zip(rows, want):
    assert row["file"] == file, (row["file"], file)
    assert row["status"] == "ok", row
    assert float(row["t0_mean"]) == doc["parameters"]["t0"]["mean"], row["file"]
    assert float(row["completedFits"]) == doc["completedFits"]
PY
echo "slurm epochs: options passed through, a picture per epoch, a summary line per epoch"
