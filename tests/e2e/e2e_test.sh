#!/usr/bin/env bash
# End to end: the built program in a real X server (Xvfb). Enter answers every dialog and prompt
# of the shipped sample; then "s" saves a picture that must decode at the screen's size and equal
# the screen pixel for pixel, Esc runs a second evaluation that appends to the same result file,
# and Ctrl+C ends the process.
# Usage: e2e_test.sh <eclipsefit binary> <gif_check binary>
set -euo pipefail
program=$1
gif_check=$2
bin_dir=$(dirname "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$bin_dir/eclipsefit.txt" "$bin_dir/messdaten_2014-04-21.csv" "$work/"
cd "$work"

cat > session.sh <<'INNER'
set -euo pipefail
gif_check=$1
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }
evaluations() { grep -c "Fit-Ergebnisse:" messdaten_2014-04-21res.txt 2>/dev/null || true; }
# Presses Enter until the result file holds the wanted number of results blocks.
enter_until() {
  for _ in $(seq 1 300); do
    [ "$(evaluations)" -ge "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    xdotool key Return
    sleep 0.3
  done
  fail "no results block $1 after 90 s"
}

./eclipsefit &
pid=$!
xdotool search --sync --name '^eclipsefit' > /dev/null

enter_until 1
sleep 1
xdotool key s
for _ in $(seq 1 50); do [ -s eclipsefit01.gif ] && break; sleep 0.2; done
sleep 0.5
check=$("$gif_check" eclipsefit01.gif screen) || fail "picture does not decode or the screen cannot be read"
read -r width height colours <<< "$(sed -n 1p <<< "$check")"
read -r differing coloured <<< "$(sed -n 2p <<< "$check")"
[ "$width" = 1280 ] && [ "$height" = 1024 ] || fail "picture is ${width}x${height}"
[ "$colours" -ge 5 ] || fail "picture has only $colours colours"
# The picture shows what the screen shows, pixel for pixel, coloured curves and text included.
[ "$coloured" -ge 100 ] || fail "picture has only $coloured coloured pixels"
[ "$differing" = 0 ] || fail "$differing pixels of the picture differ from the screen"

xdotool key Escape
enter_until 2
[ "$(grep -c "Datei mit den csv-Daten:" messdaten_2014-04-21res.txt)" = 2 ] || fail "echo blocks"
grep -q "fehlgeschlagen" messdaten_2014-04-21res.txt && fail "a fit failed"
[ "$(head -c 7 test.txt)" = "$(printf 'chi^2\r\n')" ] || fail "chi² log"

xdotool key ctrl+c
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after Ctrl+C"
wait "$pid" || fail "exit status $?"
echo "end to end: 2 evaluations, picture ${width}x${height} with $colours colours equal to the screen ($coloured coloured pixels), Ctrl+C ended the program"
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh "$gif_check"
