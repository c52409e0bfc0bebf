#!/usr/bin/env bash
# End to end in English: the built program started with --lang en in a real X server (Xvfb).
# Enter answers every dialog and prompt of the shipped sample; the result file's echo and results
# are English (y/n answers) without a German word; Ctrl+C ends the process.
# Usage: english_e2e_test.sh <eclipsefit binary>
set -euo pipefail
program=$1
bin_dir=$(dirname "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$bin_dir/eclipsefit.txt" "$bin_dir/eclipsefit_en.txt" "$bin_dir/messdaten_2014-04-21.csv" "$work/"
cd "$work"

cat > session.sh <<'INNER'
set -euo pipefail
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }
evaluations() { grep -c "Fit results:" messdaten_2014-04-21res.txt 2>/dev/null || true; }

./eclipsefit --lang en &
pid=$!
xdotool search --sync --name '^eclipsefit' > /dev/null
for _ in $(seq 1 300); do
  [ "$(evaluations)" -ge 1 ] && break
  kill -0 "$pid" 2>/dev/null || fail "program ended early"
  xdotool key Return
  sleep 0.3
done
[ "$(evaluations)" -ge 1 ] || fail "no results block after 90 s"
iconv -f CP1252 -t UTF-8 messdaten_2014-04-21res.txt > result.txt
grep -q "^Should this slope be varied too (y/n)? y"$'\r'"$" result.txt || fail "echo: $(head -20 result.txt)"
grep -q "^Model parameters:" result.txt || fail "results: $(cat result.txt)"
german=$(grep -o -i -w -E 'und|ist|nicht|der|die|das|keine|mit|von|Datei|Soll|Anzahl|Fehler|Ergebnisse|Hinweis|Streuung|[^[:space:]]*[äöüÄÖÜß][^[:space:]]*' result.txt | head -3 || true)
[ -z "$german" ] || fail "German in the result file: $german"

xdotool key ctrl+c
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after Ctrl+C"
wait "$pid" || fail "exit status $?"
echo "end to end in English: the window's evaluation wrote an English result file, Ctrl+C ended the program"
INNER

LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh
