#!/usr/bin/env bash
# End to end: a short eclipse in detector counts, as observers bring it. 1000 points over 0.4 h
# (2.0 .. 2.4 h), fluxes 20000 .. 60000 counts, errors of 300 counts. The start values are typed
# at the prompts; the plot must come without an error box, and the saved picture must show
# numbers below the time axis and left of the flux axis (neither had labels before the axes chose
# their own step: the flux axis threw and the time axis got no label).
# Usage: counts_test.sh <eclipsefit binary> <gif_check binary> [file to keep the picture in]
set -euo pipefail
program=$1
gif_check=$2
keep=${3:-}
bin_dir=$(dirname "$program")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$bin_dir/eclipsefit.txt" "$work/"
cd "$work"

# The sample's name, so that Enter at the open dialog takes it. Model of the program: front disk
# radius 1 and flux Fs, body radius Rp and flux Fp passing behind it at impact p and speed v.
LC_ALL=C awk 'BEGIN {
  srand(11); pi = atan2(0, -1)
  t0 = 2.2; v = 11.24; p = 0.72; rp = 0.0707; fs = 20000; fp = 40000; sigma = 300
  for (i = 0; i < 1000; i++) {
    t = 2.0 + 0.4 * i / 999
    s = (t - t0) * v; d = sqrt(p * p + s * s)
    if (d <= 1 - rp) seen = 0
    else if (d >= 1 + rp) seen = 1
    else {
      c1 = (d * d + rp * rp - 1) / (2 * d * rp); c2 = (d * d + 1 - rp * rp) / (2 * d)
      area = rp * rp * atan2(sqrt(1 - c1 * c1), c1) + atan2(sqrt(1 - c2 * c2), c2) \
             - 0.5 * sqrt((-d + rp + 1) * (d + rp - 1) * (d - rp + 1) * (d + rp + 1))
      seen = 1 - area / (pi * rp * rp)
    }
    noise = sqrt(-2 * log(1 - rand())) * cos(2 * pi * rand())
    printf "%.6f;%.1f;%d\r\n", t, fs + fp * seen + sigma * noise, sigma
  }
}' > messdaten_2014-04-21.csv

cat > session.sh <<'INNER'
set -euo pipefail
gif_check=$1
keep=$2
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }
visible() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Waits for a window with this title, then answers it: the text (if any) replaces the selected
# default, Enter accepts.
answer() {
  for _ in $(seq 1 100); do
    [ "$(visible "$1")" -ge 1 ] && break
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    sleep 0.1
  done
  [ "$(visible "$1")" -ge 1 ] || fail "no window \"$1\""
  sleep 0.2
  [ -n "$2" ] && xdotool type --delay 30 "$2"
  xdotool key Return
  sleep 0.5
}

./eclipsefit &
pid=$!
xdotool search --sync --name '^eclipsefit' > /dev/null
answer 'csv-Datei' ''
answer 'Ergebnisdatei' ''
# Variations, error factor, t0, v, p, Rp, Fs, Fp, m, vary m?, a, vary a?
for reply in 10 '' 2.2 '' '' '' 20000 40000 0 n '' n; do answer '^Eingabe$' "$reply"; done

for _ in $(seq 1 150); do
  grep -q "Fit-Ergebnisse:" messdaten_2014-04-21res.txt 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || fail "program ended early"
  sleep 0.2
done
grep -q "Fit-Ergebnisse:" messdaten_2014-04-21res.txt || fail "no results block"
grep -q "fehlgeschlagen" messdaten_2014-04-21res.txt && fail "a fit failed"
sleep 1
# An error box carries the program's name like the window itself.
[ "$(visible '^eclipsefit$')" = 1 ] || fail "an error box is open"

xdotool key s
for _ in $(seq 1 50); do [ -s eclipsefit01.gif ] && break; sleep 0.2; done
sleep 0.5
[ -n "$keep" ] && cp eclipsefit01.gif "$keep"
# Plot window 350 .. 1230 by 200 .. 824; time labels hang below the axis' 10-pixel ticks (rows
# 850 .. 872, right of the legend's names), flux labels end 20 pixels left of the axis.
read -r width height colours time_ink <<< "$("$gif_check" eclipsefit01.gif 700 848 530 26)" \
  || fail "picture does not decode"
read -r _ _ _ flux_ink <<< "$("$gif_check" eclipsefit01.gif 300 200 31 624)"
[ "$width" = 1280 ] && [ "$height" = 1024 ] || fail "picture is ${width}x${height}"
[ "$time_ink" -ge 50 ] || fail "no time labels ($time_ink black pixels)"
[ "$flux_ink" -ge 50 ] || fail "no flux labels ($flux_ink black pixels)"

xdotool key ctrl+c
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "still running after Ctrl+C"
wait "$pid" || true
echo "counts: 1000 points over 0.4 h plotted, time labels $time_ink and flux labels $flux_ink black pixels"
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh "$gif_check" "$keep"
