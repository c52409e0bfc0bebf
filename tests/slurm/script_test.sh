#!/usr/bin/env bash
# eclipsefit-slurm's own logic on a private single-node Slurm cluster on localhost, with a stand-in
# for eclipsefit's batch mode that records how each task called it (the cluster test proper,
# slurm_test.sh, runs the real batch mode):
# - refusals (exit 2) submit nothing and leave the output folder as it was;
# - relative paths become absolute, a seed is chosen and recorded when none is given, task i gets
#   seed S+i, the tasks get the cores Slurm gave them unless --threads is given, the batch options
#   reach every task, each task runs in a working folder of its own;
# - the install of Slurm and munge left no system service enabled or running;
# - without --wait the script returns while the jobs are queued; the summary job runs after a
#   failed task and `eclipsefit --summarize` (the real one) marks it.
# Root only (exit 77 elsewhere). Usage: script_test.sh <eclipsefit binary> <source folder>
set -euo pipefail
program=$(realpath "$1")
source_dir=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
slurm_script=$source_dir/scripts/eclipsefit-slurm

fail() { echo "FAIL: $*" >&2; exit 1; }

source "$here/cluster.sh"
cluster_require "the Slurm script test" munged mungekey munge unmunge slurmctld slurmd sbatch squeue sinfo scancel

# The install (scripts/install-test-deps.sh) left no service enabled: no systemd unit links, no
# init script start links, and none of the packaged daemons running on the system's pid files.
for s in munge slurmctld slurmd; do
  ! ls /etc/systemd/system/*.wants/"$s.service" > /dev/null 2>&1 || fail "$s.service is enabled"
  ! ls /etc/rc[2-5].d/S[0-9][0-9]"$s" > /dev/null 2>&1 || fail "init script $s starts at boot"
done
for pidfile in /run/munge/munged.pid /run/slurmctld.pid /run/slurmd.pid; do
  if [ -s "$pidfile" ] && kill -0 "$(cat "$pidfile")" 2> /dev/null; then
    fail "a system daemon runs ($pidfile)"
  fi
done

# Bash before 4.4 under set -u takes "${a[@]}" of an empty array for an unset variable: every
# array that may be empty is expanded as ${a[@]+"${a[@]}"}, in the script and in the task script
# it writes (only the files are never empty there).
unguarded_arrays() {
  sed -E 's/\$\{([A-Za-z_][A-Za-z_0-9]*)\[@\]\+"\$\{\1\[@\]\}"\}//g' "$1" |
    grep -nE '"\$\{[A-Za-z_][A-Za-z_0-9]*\[@\]\}"' | grep -vE '^[0-9]+:[[:space:]]*#' |
    grep -vF '"${files[@]}"' || true
}
left=$(unguarded_arrays "$slurm_script")
[ -z "$left" ] || fail "arrays that may be empty expanded without a guard: $left"

work=$(mktemp -d /tmp/eclipsefit-slurm-script.XXXXXX)
chmod 711 "$work"
trap 'cluster_finish "$work"' EXIT
trap 'exit 130' INT TERM HUP
# Nothing below may run a Slurm command before the cluster's config is set.
export SLURM_CONF=$work/no-cluster-yet.conf

# The stand-in: --summarize goes to the real program; --batch records its arguments and writes
# the files it is asked for; a file containing "kaputt" is refused like batch mode refuses it.
stand_in=$work/bin/eclipsefit
mkdir -p "$work/bin"
cat > "$stand_in" <<EOF
#!/usr/bin/env bash
[ "\$1" = --summarize ] && exec $(printf %q "$program") "\$@"
printf '%s\n' "\$@" > arguments.txt
while [ \$# -gt 0 ]; do
  case \$1 in
    --batch) file=\$2; shift ;;
    --result) printf 'Datei mit den csv-Daten: %s\r\n' "\$file" > "\$2"; shift ;;
    --fits | --picture) : > "\$2"; shift ;;
  esac
  shift
done
if grep -q kaputt "\$file"; then echo "Datei \"\$file\", Zeile 1: kaputt" >&2; exit 2; fi
printf '{"file": "%s", "completedFits": 3, "failure": null, "reducedChi2": 1.5}\n' "\$file"
EOF
chmod +x "$stand_in"
export ECLIPSEFIT=$stand_in

data=$work/data
mkdir -p "$data"
for k in 0 1 2; do printf '2.0;0.39;0.01\r\n' > "$data/kurve $k.csv"; done
printf 'kaputt\r\n' > "$data/kaputt.csv"

cluster_start "$work/cluster" || fail "private Slurm cluster did not start"

# --- Refusals: exit 2, a message, no job, the folder as it was --------------------------------
refuse() {
  local expect=$1 status=0
  shift
  (cd "$data" && "$slurm_script" "$@") > "$work/refusal.txt" 2>&1 || status=$?
  [ $status -eq 2 ] || fail "'$*' returned $status, not 2"
  grep -q -- "$expect" "$work/refusal.txt" || fail "'$*' said: $(cat "$work/refusal.txt")"
  [ -z "$(squeue -h)" ] || fail "'$*' submitted a job"
}
mkdir "$work/full" && touch "$work/full/old"
refuse "keine Messdatei" "$work/o1"
refuse "nix.csv: Datei nicht lesbar" "$work/o1" nix.csv
refuse "--json: setzt eclipsefit-slurm selbst" "$work/o1" "kurve 0.csv" -- --json
refuse "--result: setzt eclipsefit-slurm selbst" "$work/o1" "kurve 0.csv" -- --count 5 --result=x
refuse "erlaubt ist nur --array=%K" --array=0-3 -- "$work/o1" "kurve 0.csv"
refuse "mit -- enden" -p test "$work/o1" "kurve 0.csv"
refuse "--seed x: keine ganze Zahl" "$work/o1" "kurve 0.csv" -- --seed x
refuse "Ordner ist nicht leer" "$work/full" "kurve 0.csv"
refuse "geschweifte Klammern { } im Ordnernamen" "$work/o{i}" "kurve 0.csv"
refuse "geschweifte Klammern { } im Ordnernamen" "$work/o1}" "kurve 0.csv"
ECLIPSEFIT=$data/kaputt.csv refuse "kein ausführbares Programm" "$work/o1" "kurve 0.csv"
refuse "Feld-Job nicht angenommen" -p nosuchpartition -- "$work/o1" "kurve 0.csv"
[ ! -e "$work/o1" ] && [ ! -e "$work/o{i}" ] && [ ! -e "$work/o1}" ] || fail "a refused call left its folder"
[ "$(ls -A "$work/full")" = old ] || fail "a refused call changed a folder that was not empty"

# --- A run: relative paths, no seed, two cores per task, no --wait ----------------------------
status=0
(cd "$data" && "$slurm_script" --cpus-per-task=2 -t 2 -- ../out "kurve 0.csv" kaputt.csv \
  "$data/kurve 2.csv" -- --count 7 --vary-slope j) > "$work/submit.txt" 2>&1 || status=$?
cat "$work/submit.txt"
[ $status -eq 0 ] || fail "submission returned $status"
mapfile -t jobs < <(sed -n 's/^Job \([0-9][0-9]*\):.*/\1/p' "$work/submit.txt")
[ ${#jobs[@]} -eq 2 ] || fail "expected two job ids in the output"
# Returned at once: the summary job at least is still waiting for the tasks.
[ -n "$(squeue -h -j "${jobs[1]}" -t PD,CF,R,CG)" ] || fail "returned only after the jobs had ended"
cluster_wait_jobs 60 "${jobs[@]}" || fail "jobs did not end"

out=$work/out
left=$(unguarded_arrays "$out/task.sh")
[ -z "$left" ] || fail "task.sh expands arrays that may be empty without a guard: $left"
seed=$(sed -n 's/^# Startwert \([0-9]*\) (gewählt von eclipsefit-slurm).*/\1/p' "$out/manifest.tsv")
[ -n "$seed" ] || fail "manifest does not record the chosen seed: $(cat "$out/manifest.tsv")"
expected_manifest=$(printf '%s\t%s\t%s\t%s\n' \
  0 "$seed" "000-kurve_0" "$data/kurve 0.csv" \
  1 $((seed + 1)) "001-kaputt" "$data/kaputt.csv" \
  2 $((seed + 2)) "002-kurve_2" "$data/kurve 2.csv")
[ "$(grep -v '^#' "$out/manifest.tsv")" = "$expected_manifest" ] ||
  fail "manifest: $(cat "$out/manifest.tsv")"

names=(000-kurve_0 001-kaputt 002-kurve_2)
files=("$data/kurve 0.csv" "$data/kaputt.csv" "$data/kurve 2.csv")
for i in 0 1 2; do
  n=${names[$i]}
  expected=$(printf '%s\n' --batch "${files[$i]}" --seed $((seed + i)) --count 7 --vary-slope j \
    --threads 2 --result "$out/${n}res.txt" --fits "$out/$n-fits.csv" --picture "$out/$n.gif" \
    --figure "$out/$n.figure.png" --json)
  [ "$(cat "$out/tasks/$n/arguments.txt")" = "$expected" ] ||
    fail "task $i was called with: $(cat "$out/tasks/$n/arguments.txt")"
done
[ "$(cat "$out/000-kurve_0.exit")" = 0 ] && [ "$(cat "$out/001-kaputt.exit")" = 2 ] ||
  fail "exit statuses"
grep -q "Zeile 1: kaputt" "$out/001-kaputt.err" || fail "the failed task's message is not kept"
[ ! -e "$out/001-kaputt.json" ] && [ ! -e "$out/000-kurve_0.err" ] || fail "empty outputs kept"
[ "$(cat "$out/summary.exit")" = 1 ] || fail "summary job ended with $(cat "$out/summary.exit")"
mapfile -t statuses < <(tail -n +2 "$out/summary.csv" | cut -d, -f2-4)
[ "${statuses[*]}" = "$seed,ok,0 $((seed + 1)),failed,2 $((seed + 2)),ok,0" ] ||
  fail "summary: $(cat "$out/summary.csv")"

# --- --threads given, --seed given, --wait: nothing added, and the summary's status returned ---
status=0
"$slurm_script" --wait -- "$work/out2" "$data/kurve 1.csv" -- --threads 1 --seed=41 \
  > "$work/submit2.txt" 2>&1 || status=$?
[ $status -eq 0 ] || fail "--wait returned $status: $(cat "$work/submit2.txt")"
expected=$(printf '%s\n' --batch "$data/kurve 1.csv" --seed 41 --threads 1 \
  --result "$work/out2/000-kurve_1res.txt" --fits "$work/out2/000-kurve_1-fits.csv" \
  --picture "$work/out2/000-kurve_1.gif" --figure "$work/out2/000-kurve_1.figure.png" --json)
[ "$(cat "$work/out2/tasks/000-kurve_1/arguments.txt")" = "$expected" ] ||
  fail "with --threads: $(cat "$work/out2/tasks/000-kurve_1/arguments.txt")"
grep -q ",41,ok,0,3,1.5," "$work/out2/summary.csv" || fail "summary: $(cat "$work/out2/summary.csv")"

cluster_stop
left=$(cluster_processes)
[ -z "$left" ] || fail "processes left behind: $left"
echo "eclipsefit-slurm: refusals, seeds, options, failed task and summary as expected"
