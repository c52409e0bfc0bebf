#!/usr/bin/env bash
# eclipsefit-slurm without a cluster: stand-ins for sbatch, squeue and scancel record what would
# be submitted, and the task and summary scripts the script writes are run here directly, as Slurm
# would run them, under a UTF-8 locale:
# - file names of any bytes (Latin-1, a leading "-", 255 bytes long, a CR): every task finds its
#   line of the manifest, writes its outputs under names the file system takes, and the summary
#   marks each one ok, one CSV row each, the names as the JSON has them;
# - an ECLIPSEFIT_SLURM_POLL that is no number of seconds between 0.1 and 3600 is refused with a
#   message before anything is submitted;
# - in English (ECLIPSEFIT_LANG=en or --lang en) help, refusals, report, tasks and summary say
#   nothing in German; German is as before.
# Usage: offline_test.sh <eclipsefit binary> <source folder>
set -euo pipefail
program=$(realpath "$1")
source_dir=$2
slurm_script=$source_dir/scripts/eclipsefit-slurm

fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d /tmp/eclipsefit-slurm-offline.XXXXXX)
trap 'rm -rf "$work"' EXIT

# --- Stand-ins: sbatch answers with a job id and records its arguments; squeue finds no job -----
bin=$work/bin
mkdir -p "$bin"
cat > "$bin/sbatch" <<'STANDIN'
#!/usr/bin/env bash
printf '%s\n' "$*" >> "$STAND_IN_LOG.sbatch"
wc -l < "$STAND_IN_LOG.sbatch"
STANDIN
cat > "$bin/squeue" <<'STANDIN'
#!/usr/bin/env bash
echo squeue >> "$STAND_IN_LOG.squeue"
STANDIN
printf '#!/bin/sh\nexit 0\n' > "$bin/scancel"
chmod +x "$bin"/*
export PATH=$bin:$PATH STAND_IN_LOG=$work/log ECLIPSEFIT=$program
# A UTF-8 locale: there grep calls a line with a Latin-1 byte binary.
export LC_ALL=C.UTF-8

# --- File names of any bytes --------------------------------------------------------------------
data=$work/daten
mkdir -p "$data"
long=$(printf 'x%.0s' {1..251}).csv
names=(-minus.csv $'M\xe4rz.csv' "$long" $'zeilen\rende.csv' normal.csv)
for name in "${names[@]}"; do cp "$source_dir/data/messdaten_2014-04-21.csv" "$data/$name"; done

status=0
(cd "$data" && "$slurm_script" -- ../aus "${names[@]}" -- --count 3 --seed 5) > "$work/submit.txt" 2>&1 ||
  status=$?
[ $status -eq 0 ] || fail "submission returned $status: $(cat "$work/submit.txt")"
out=$work/aus
[ "$(wc -l < "$STAND_IN_LOG.sbatch")" -eq 2 ] || fail "sbatch calls: $(cat "$STAND_IN_LOG.sbatch")"

stems=(000--minus 001-M_rz "002-$(printf 'x%.0s' {1..200})" 003-zeilen_ende 004-normal)
for i in "${!names[@]}"; do
  expected=$(printf '%d\t%d\t%s\t%s' "$i" $((5 + i)) "${stems[$i]}" "$data/${names[$i]}")
  LC_ALL=C grep -a -q -x -F -e "$expected" "$out/manifest.tsv" ||
    fail "manifest line $i: $(cat -v "$out/manifest.tsv")"
done

# Slurm runs the array task i with SLURM_ARRAY_TASK_ID=i, then the summary job.
for i in "${!names[@]}"; do
  stem=$out/${stems[$i]}
  SLURM_ARRAY_TASK_ID=$i "$out/task.sh" || fail "task $i ended with $?: $(cat -v "$stem.err" 2>&1)"
  [ "$(cat "$stem.exit")" = 0 ] || fail "task $i: exit status $(cat "$stem.exit")"
  [ -s "$stem.json" ] && [ -s "$stem-fits.csv" ] && [ -s "$stem.gif" ] && [ -s "$stem.figure.png" ] &&
    [ -s "${stem}res.txt" ] ||
    fail "task $i: outputs missing: $(ls "$out")"
done
status=0
"$out/summary.sh" > "$work/summary.txt" 2>&1 || status=$?
[ $status -eq 0 ] || fail "summary ended with $status: $(cat "$work/summary.txt")"

python3 - "$out/summary.csv" "$data" <<'CHECK' || fail "summary.csv: $(cat -v "$out/summary.csv")"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
data = sys.argv[2]
names = ["-minus.csv", "M\u00e4rz.csv", "x" * 251 + ".csv", "zeilen\rende.csv", "normal.csv"]
assert len(rows) == 1 + len(names), len(rows)
for row, name in zip(rows[1:], names):
    assert row[0] == data + "/" + name, (row[0], name)
    assert row[2] == "ok", row
CHECK

# --- The poll interval of --wait ------------------------------------------------------------------
for poll in abc 0 -1 0.05 3601 1e3 " 5" 5s; do
  rm -f "$STAND_IN_LOG".*
  status=0
  ECLIPSEFIT_SLURM_POLL=$poll "$slurm_script" --wait -- "$work/warten" "$data/normal.csv" \
    > "$work/poll.txt" 2>&1 || status=$?
  [ $status -eq 2 ] || fail "ECLIPSEFIT_SLURM_POLL='$poll' returned $status"
  grep -q "ECLIPSEFIT_SLURM_POLL" "$work/poll.txt" ||
    fail "ECLIPSEFIT_SLURM_POLL='$poll': $(cat "$work/poll.txt")"
  [ ! -e "$STAND_IN_LOG.sbatch" ] || fail "ECLIPSEFIT_SLURM_POLL='$poll' submitted jobs"
  [ ! -e "$work/warten" ] || fail "ECLIPSEFIT_SLURM_POLL='$poll' left its folder"
done
# A good one is taken: the jobs are submitted and squeue asked (the stand-in runs no job, so
# there is no summary to wait for).
for poll in 0.5 2 3600; do
  rm -rf "$STAND_IN_LOG".* "$work/warten"
  status=0
  ECLIPSEFIT_SLURM_POLL=$poll "$slurm_script" --wait -- "$work/warten" "$data/normal.csv" \
    > "$work/poll.txt" 2>&1 || status=$?
  ! grep -q "ECLIPSEFIT_SLURM_POLL" "$work/poll.txt" ||
    fail "ECLIPSEFIT_SLURM_POLL=$poll: $(cat "$work/poll.txt")"
  [ "$(wc -l < "$STAND_IN_LOG.sbatch")" -eq 2 ] && [ -s "$STAND_IN_LOG.squeue" ] ||
    fail "ECLIPSEFIT_SLURM_POLL=$poll: jobs not submitted or not waited for"
done
# --- English ------------------------------------------------------------------------------------
# With ECLIPSEFIT_LANG=en (or --lang en among the batch options) the script's help, refusals and
# reports are English and so are the tasks' outputs and the summary; an unknown language is
# refused; German stays as it was.
german_words() {  # the German words of the catalogue's sentences, and umlauts, in a file
  LC_ALL=C.UTF-8 grep -o -i -w -E \
    'und|ist|nicht|der|die|das|ein|eine|keine|kein|mit|von|für|auf|oder|Datei|Zeile|Ordner|Aufgabe|Aufgaben|Auswertungen|Startwert|Zusammenfassung|Fluss|Fehler|Ergebnisse|Hinweis|Anzahl|Streuung|Modell|Soll|Messdatei|[^[:space:]]*[äöüÄÖÜß][^[:space:]]*' "$1" |
    head -3 || true
}
for way in env option; do
  rm -rf "$STAND_IN_LOG".* "$work/english"
  if [ $way = env ]; then
    run() { ECLIPSEFIT_LANG=en "$@"; }
    lang_options=()
  else
    run() { "$@"; }
    lang_options=(--lang en)
  fi
  run "$slurm_script" --help ${lang_options[@]+"${lang_options[@]}"} > "$work/help.txt" 2>&1 || fail "$way: --help failed"
  head -1 "$work/help.txt" | grep -q "^Usage: eclipsefit-slurm" || fail "$way: help: $(head -3 "$work/help.txt")"
  [ -z "$(german_words "$work/help.txt")" ] || fail "$way: German in the help: $(german_words "$work/help.txt")"
  status=0
  run "$slurm_script" -- "$work/english" -- ${lang_options[@]+"${lang_options[@]}"} > "$work/refused.txt" 2>&1 || status=$?
  [ $status -eq 2 ] && [ "$(cat "$work/refused.txt")" = "eclipsefit-slurm: no measurement file given" ] ||
    fail "$way: refusal: $status $(cat "$work/refused.txt")"
  run "$slurm_script" -- "$work/english" "$data/normal.csv" -- --count 3 --seed 5 ${lang_options[@]+"${lang_options[@]}"} \
    > "$work/submit.txt" 2>&1 || fail "$way: submission: $(cat "$work/submit.txt")"
  grep -q "^Job 1: 1 evaluations (tasks 0-0), seed 5$" "$work/submit.txt" || fail "$way: $(cat "$work/submit.txt")"
  # Slurm passes the environment on, but the tasks must not depend on it.
  (unset ECLIPSEFIT_LANG; SLURM_ARRAY_TASK_ID=0 "$work/english/task.sh") || fail "$way: task: $(cat "$work/english/000-normal.err")"
  (unset ECLIPSEFIT_LANG; "$work/english/summary.sh") > /dev/null 2>&1 || fail "$way: summary failed"
  grep -q '"language":"en"' "$work/english/000-normal.json" || fail "$way: JSON: $(head -c 300 "$work/english/000-normal.json")"
  iconv -f CP1252 -t UTF-8 "$work/english/000-normalres.txt" > "$work/result.txt"
  for f in "$work/submit.txt" "$work/english/manifest.tsv" "$work/result.txt"; do
    [ -z "$(german_words "$f")" ] || fail "$way: German in $f: $(german_words "$f")"
  done
done
# Every refusal of the script in English, each way: one line naming the script, exit status 2,
# nothing submitted, no German word.
mkdir -p "$work/full" && touch "$work/full/x" "$work/plain-file"
refusals=(
  "--array=0-3 -- $work/r $data/normal.csv"
  "-a 1-2 -- $work/r $data/normal.csv"
  "--parsable -- $work/r $data/normal.csv"
  "-p astro $work/r $data/normal.csv"
  "-- $work/r"
  "-- $work/r $data/normal.csv -- --seed"
  "-- $work/r $data/normal.csv -- --seed x"
  "-- $work/r $data/normal.csv -- --result r.txt"
  "-- $work/r $data/normal.csv -- --json"
  "-- $work/r $work/missing.csv"
  "-- $work/r{x} $data/normal.csv"
  "-- $work/full $data/normal.csv"
  "-- $work/plain-file $data/normal.csv"
  "poll=abc --wait -- $work/r $data/normal.csv"
  "poll=0.01 --wait -- $work/r $data/normal.csv"
  "program=$work/missing -- $work/r $data/normal.csv"
)
for way in env option; do
  for refusal in "${refusals[@]}"; do
    rm -rf "$STAND_IN_LOG".* "$work/r"
    read -r -a words <<< "$refusal"
    settings=(ECLIPSEFIT_SLURM_POLL=5 ECLIPSEFIT="$program")
    case ${words[0]} in
      poll=*) settings=(ECLIPSEFIT_SLURM_POLL="${words[0]#poll=}" ECLIPSEFIT="$program"); words=("${words[@]:1}") ;;
      program=*) settings=(ECLIPSEFIT_SLURM_POLL=5 ECLIPSEFIT="${words[0]#program=}"); words=("${words[@]:1}") ;;
    esac
    if [ $way = env ]; then settings+=(ECLIPSEFIT_LANG=en); else words+=(--lang en); settings+=(ECLIPSEFIT_LANG=); fi
    status=0
    env "${settings[@]}" "$slurm_script" "${words[@]}" > "$work/refusal.txt" 2>&1 || status=$?
    [ $status -eq 2 ] && grep -q "^eclipsefit-slurm: " "$work/refusal.txt" ||
      fail "$way: $refusal: status $status: $(cat "$work/refusal.txt")"
    [ ! -e "$STAND_IN_LOG.sbatch" ] || fail "$way: $refusal: jobs submitted"
    [ -z "$(german_words "$work/refusal.txt")" ] ||
      fail "$way: $refusal: German in the refusal: $(german_words "$work/refusal.txt")"
  done
done
status=0
ECLIPSEFIT_LANG=fr "$slurm_script" --help > "$work/unknown.txt" 2>&1 || status=$?
[ $status -eq 2 ] && grep -q 'keine der Sprachen de, en' "$work/unknown.txt" || fail "unknown language: $(cat "$work/unknown.txt")"
# German as before: the submission's report and the manifest's comment.
rm -rf "$STAND_IN_LOG".* "$work/deutsch"
"$slurm_script" -- "$work/deutsch" "$data/normal.csv" -- --count 3 --seed 5 > "$work/submit.txt" 2>&1
grep -q "^Job 1: 1 Auswertungen (Aufgaben 0-0), Startwert 5$" "$work/submit.txt" || fail "German: $(cat "$work/submit.txt")"
head -1 "$work/deutsch/manifest.tsv" | grep -q "^# eclipsefit-slurm: je Messdatei eine Zeile" || fail "German manifest"
! grep -q -- "--lang" "$work/deutsch/manifest.tsv" || fail "German manifest names a language"
echo "eclipsefit-slurm: names of any bytes and the poll interval as expected, English and German"
