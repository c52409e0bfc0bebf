#!/usr/bin/env bash
# Re-records the golden outputs (tests/golden/expected) from the program built in BUILD (default
# build/ of this work tree): builds the program, the FITS fixture writer and the window sessions,
# then runs every case of tests/golden/cases.txt twice, refusing outputs that differ between the
# two runs. A change that is meant to change an output (a refusal message worded anew, a new
# line in a report) is recorded with this one command; review `git diff tests/golden/expected`
# before committing it. Extra arguments go to golden.py (e.g. --only 'bad_|file_').
# Usage: tests/golden/record.sh [BUILD] [golden.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift || true
cmake --build "$build" -j 4 --target eclipsefit golden_fits_fixture golden_window_sessions >/dev/null
exec python3 "$here/golden.py" record \
  --program "$build/bin/eclipsefit" \
  --fits-fixture "$build/tests/golden_fits_fixture" \
  --window "$build/tests/golden_window_sessions" "$@"
