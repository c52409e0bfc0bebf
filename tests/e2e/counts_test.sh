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
watchers=()
trap 'kill "${watchers[@]}" 2>/dev/null || true' EXIT
declare -A answered  # answers given, per window
# Answers the next showing of the window with this title once it has the keyboard focus: the text
# (if any) replaces the selected default, Enter accepts. The input dialog is one window shown again
# for every prompt, often sooner than a poll would see it gone: its showings are counted from the
# map events xev reports for it, watched from its first showing on, so that every prompt gets its
# own answer however slowly the program comes to the next one.
answer() {
  local title=$1 text=$2 wid=""
  for _ in $(seq 1 300); do
    wid=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    sleep 0.1
  done
  [ -n "$wid" ] || fail "no window \"$title\" after 30 s"
  if [ -z "${answered[$wid]:-}" ]; then
    answered[$wid]=0
    xev -id "$wid" -event structure -event property > "events.$wid" 2>&1 &
    watchers+=($!)
    # Watched once xev reports a change made here: the title set anew.
    for _ in $(seq 1 100); do
      xdotool set_window --name "$(xdotool getwindowname "$wid")" "$wid"
      grep -q PropertyNotify "events.$wid" && break
      sleep 0.1
    done
    grep -q PropertyNotify "events.$wid" || fail "cannot watch the window \"$title\""
  fi
  # Showing k: the first was on when the watch began, each later one maps the window again.
  local k=$((answered[$wid] + 1)) ready=""
  for _ in $(seq 1 300); do
    if [ "$(grep -c MapNotify "events.$wid")" -ge $((k - 1)) ] &&
       [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ]; then
      ready=1
      break
    fi
    kill -0 "$pid" 2>/dev/null || fail "program ended early"
    sleep 0.1
  done
  [ -n "$ready" ] || fail "showing $k of \"$title\" did not come with the focus within 30 s"
  answered[$wid]=$k
  [ -n "$text" ] && xdotool type --delay 30 "$text"
  xdotool key Return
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

xvfb-run -a -s "-screen 0 1280x1024x24" bash ${E2E_TRACE:+-x} session.sh "$gif_check" "$keep"
