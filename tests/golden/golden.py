#!/usr/bin/env python3
"""Golden outputs: runs the program over the table of cases (cases.txt) and records or checks
every output of each case byte for byte: exit status, standard output, standard error, and every
file the run writes or changes in its folder (result file, chi² log test.txt, JSON, fits CSV,
pictures, figures), for batch command lines and for window sessions.

  golden.py record --program BIN --fits-fixture BIN --window BIN   (re-records expected/)
  golden.py check  --program BIN --fits-fixture BIN --window BIN   (fails on any difference)
  golden.py self-check ...   (check must catch one byte changed in a copy of some recordings)

record runs every case twice and refuses to store outputs that differ between the two runs.
check prints, for each differing case, its name and a unified diff of each differing text
output (binary outputs are compared by their SHA-256). Options: --only REGEX (cases by name),
--twice (check runs each case twice too), --jobs N, --keep DIR (check stores the outputs of
each differing case there, as record would).

What is stored (expected/<case>/): exit_status, stdout, stderr, files/<name> for each file the
run left that was not among its inputs or whose bytes it changed. GIF, PNG, PDF and FITS files
(and any file holding a NUL byte) are stored as files/<name>.sha256 ("sha256 <hex> <size>
bytes"). Every other output is stored whole, gzip-compressed as <name>.gz when it is over
64 KiB (SVG figures); it is compared uncompressed, so that a difference shows as a diff.

The program runs with LANG=C.UTF-8, no LC_* variable, no ECLIPSEFIT_LANG (German), TZ=UTC and Qt's offscreen platform,
whatever the caller's environment, each case in a folder of its own below /tmp. Normalised, and
nothing else: the case's folder (an absolute path) is replaced by @WORK@ and the folder of the
program by @PROGRAM_DIR@, in standard output, standard error and every file before it is
stored or hashed. Batch cases give the program relative names, except those that test absolute
ones (@WORK@ in the table's arguments), which write no picture; window sessions run in a fixed
folder (see golden_window_sessions.cpp), since the window shows the files' absolute names. No
output holds a date or time: the PDF writer's creation date is fixed by the program itself, and
the FITS fixture is written without a date key.
"""
import argparse
import concurrent.futures
import difflib
import gzip
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
INPUTS = os.path.join(HERE, "inputs")
DATA = os.path.join(ROOT, "data")
HASHED_SUFFIXES = (".gif", ".png", ".pdf", ".fits", ".gz")
COMPRESSED_ABOVE = 64 * 1024
DIFF_LINES = 200  # shown per differing output
LINE_CHARACTERS = 300  # shown per diff line
TIMEOUT = 120


class Case:
    def __init__(self, name, inputs, arguments, line):
        self.name, self.inputs, self.arguments, self.line = name, inputs, arguments, line

    @property
    def window(self):
        return self.arguments[:1] == ["@window"]


def read_cases(path):
    cases, names = [], set()
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = [p.strip() for p in line.split("|", 2)]
            if len(parts) != 3 or not re.fullmatch(r"[a-z0-9_]+", parts[0]):
                sys.exit("%s:%d: expected NAME | INPUTS | ARGUMENTS" % (path, number))
            name, inputs, arguments = parts
            if name in names:
                sys.exit("%s:%d: case %s given twice" % (path, number, name))
            names.add(name)
            inputs = [] if inputs == "-" else [i.strip() for i in inputs.split(",")]
            cases.append(Case(name, inputs, shlex.split(arguments), number))
    return cases


def prepare_inputs(case, work, fits_fixture):
    """Copies (or makes) the case's inputs into its folder. NAME comes from inputs/ or data/;
    SRC>DEST copies under another name; mkdir:NAME makes a folder; NAME.fits is written by the
    FITS fixture writer from inputs/NAME.fits.tsv."""
    for item in case.inputs:
        if item.startswith("mkdir:"):
            os.makedirs(os.path.join(work, item[6:]), exist_ok=True)
            continue
        source, _, dest = item.partition(">")
        dest = dest or source
        target = os.path.join(work, dest)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        table = os.path.join(INPUTS, source + ".tsv")
        if source.endswith(".fits") and os.path.exists(table):
            subprocess.run([fits_fixture, table, target], check=True)
            continue
        for folder in (INPUTS, DATA):
            if os.path.exists(os.path.join(folder, source)):
                shutil.copyfile(os.path.join(folder, source), target)
                break
        else:
            raise SystemExit("case %s: no input %s" % (case.name, source))


def snapshot(work):
    files = {}
    for folder, _, names in os.walk(work):
        for n in names:
            path = os.path.join(folder, n)
            with open(path, "rb") as f:
                files[os.path.relpath(path, work)] = f.read()
    return files


def normalised(data, work, program_dir):
    data = data.replace(os.fsencode(work), b"@WORK@")
    return data.replace(os.fsencode(program_dir), b"@PROGRAM_DIR@")


def hashed(name, data):
    return name.lower().endswith(HASHED_SUFFIXES) or b"\0" in data


def environment(**extra):
    """The program's environment: the caller's, with the locale and time zone fixed."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k != "ECLIPSEFIT_LANG"}
    env.update(LANG="C.UTF-8", TZ="UTC", QT_QPA_PLATFORM="offscreen", **extra)
    return env


def run_program(program, arguments, work, env, full_stdout=False):
    """The program run in work: standard output and error captured, or with full_stdout standard
    output on a full disk, where every write to it fails with ENOSPC (its stdout then empty)."""
    if full_stdout:
        with open("/dev/full", "wb") as full:
            run = subprocess.run([program] + arguments, cwd=work, stdin=subprocess.DEVNULL,
                                 stdout=full, stderr=subprocess.PIPE, env=env, timeout=TIMEOUT)
        run.stdout = b""
        return run
    return subprocess.run([program] + arguments, cwd=work, stdin=subprocess.DEVNULL,
                          capture_output=True, env=env, timeout=TIMEOUT)


def run_window_session(window, session, work, env):
    """Runs the window session `session`, which leaves its outputs in work and there the name of
    its session folder (the marker, removed here): the run, and that name, or None when the
    session failed."""
    run = subprocess.run([window, "--gtest_filter=GoldenWindow." + session],
                         stdin=subprocess.DEVNULL, capture_output=True, env=env, timeout=TIMEOUT)
    marker = os.path.join(work, "session_folder")
    if run.returncode != 0 or not os.path.exists(marker):
        return run, None
    with open(marker, "rb") as f:
        folder = f.read().decode()
    os.remove(marker)
    return run, folder


def run_case(case, args, scratch):
    """The case's outputs: {stored name: bytes}."""
    program_dir = os.path.dirname(os.path.abspath(args.program))
    if case.window:
        # The session folder is fixed (the window shows its absolute path); the session program
        # makes and removes it and leaves its outputs in `work`.
        work = tempfile.mkdtemp(prefix=case.name + "-", dir=scratch)
        run, session = run_window_session(args.window, case.arguments[1], work, environment(ECLIPSEFIT_GOLDEN_OUT=work))
        if session is None:
            raise RuntimeError("window session %s failed:\n%s" % (case.arguments[1],
                                                                  run.stdout.decode(errors="replace")))
        outputs = {}
        for name, data in snapshot(work).items():
            outputs["files/" + name] = normalised(data, session, program_dir)
        shutil.rmtree(work)
        return outputs
    work = tempfile.mkdtemp(prefix=case.name + "-", dir=scratch)
    prepare_inputs(case, work, args.fits_fixture)
    before = snapshot(work)
    env = environment()
    arguments = [a.replace("@WORK@", work) for a in case.arguments if a != "@full-stdout"]
    run = run_program(args.program, arguments, work, env, full_stdout="@full-stdout" in case.arguments)
    outputs = {
        "exit_status": b"%d\n" % run.returncode,
        "stdout": normalised(run.stdout, work, program_dir),
        "stderr": normalised(run.stderr, work, program_dir),
    }
    for name, data in snapshot(work).items():
        if before.get(name) != data:
            outputs["files/" + name] = normalised(data, work, program_dir)
    for name in before:
        if not os.path.exists(os.path.join(work, name)):
            outputs["files/" + name + ".removed"] = b""
    shutil.rmtree(work)
    return outputs


def stored(outputs):
    """The outputs as stored: binary files by their hash, large text files under a name ending
    in .gz (compressed on disk only, compared and shown uncompressed)."""
    result = {}
    for name, data in outputs.items():
        if name.startswith("files/") and hashed(name, data):
            result[name + ".sha256"] = b"sha256 %s %d bytes\n" % (
                hashlib.sha256(data).hexdigest().encode(), len(data))
        elif len(data) > COMPRESSED_ABOVE:
            result[name + ".gz"] = data
        else:
            result[name] = data
    return result


def write_stored(folder, outputs):
    shutil.rmtree(folder, ignore_errors=True)
    for key, data in outputs.items():
        path = os.path.join(folder, key)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(gzip.compress(data, mtime=0) if key.endswith(".gz") else data)


def read_expected(folder):
    if not os.path.isdir(folder):
        return None
    return {k: gzip.decompress(v) if k.endswith(".gz") else v for k, v in snapshot(folder).items()}


def text_lines(data):
    return [l.replace("\r", "\\r") + "\n" for l in data.decode("utf-8", "backslashreplace").split("\n")]


def shortened(line):
    """A diff line cut to LINE_CHARACTERS (an SVG path is one line of many kilobytes)."""
    if len(line) <= LINE_CHARACTERS + 1:
        return line
    return line[:LINE_CHARACTERS] + "... (%d more characters)\n" % (len(line) - 1 - LINE_CHARACTERS)


def differences(name, expected, actual):
    report = []
    for key in sorted(set(expected) | set(actual)):
        if expected.get(key) == actual.get(key):
            continue
        if key not in actual:
            report.append("case %s: %s missing (expected)\n" % (name, key))
            continue
        if key not in expected:
            report.append("case %s: %s written, not expected\n" % (name, key))
        diff = list(difflib.unified_diff(text_lines(expected.get(key, b"")), text_lines(actual[key]),
                                         "expected/%s/%s" % (name, key), "actual/%s/%s" % (name, key)))
        shown = [shortened(line) for line in diff[:DIFF_LINES]]
        if len(diff) > DIFF_LINES:
            shown.append("... %d more diff lines\n" % (len(diff) - DIFF_LINES))
        report.append("case %s: %s differs\n%s" % (name, key, "".join(shown)))
    return report


def self_check(args):
    """The comparison itself: over a copy of the recorded outputs of a few cases, check passes;
    with one byte changed in a text output, a hash, an exit status or a window session's result
    file, or with an output taken away, it fails naming the case and the output."""
    names = ["sample_default", "sample_all_outputs", "bad_count", "window_sample_enter"]
    mutations = [
        ("sample_default", "files/messdaten_2014-04-21res.txt", lambda d: d.replace(b"Fp = 0.3926", b"Fp = 0.3927")),
        ("sample_all_outputs", "files/bild.gif.sha256", lambda d: d[:7] + (b"0" if d[7:8] != b"0" else b"1") + d[8:]),
        ("bad_count", "exit_status", lambda d: b"1\n"),
        ("window_sample_enter", "files/test.txt", lambda d: d[:-3] + bytes([d[-3] ^ 1]) + d[-2:]),
        ("sample_default", "stdout", None),
    ]
    problems = []
    with tempfile.TemporaryDirectory(prefix="eclipsefit-golden-self-", dir="/tmp") as scratch:
        def check(expected):
            command = [sys.executable, os.path.abspath(__file__), "check", "--program", args.program,
                       "--fits-fixture", args.fits_fixture, "--window", args.window,
                       "--expected", expected, "--only", "^(%s)$" % "|".join(names)]
            return subprocess.run(command, capture_output=True, text=True, errors="replace")

        copy = os.path.join(scratch, "expected")
        for n in names:
            shutil.copytree(os.path.join(args.expected, n), os.path.join(copy, n))
        clean = check(copy)
        if clean.returncode != 0:
            problems.append("the unchanged copy does not pass:\n" + clean.stdout)
        for case, key, change in mutations:
            path = os.path.join(copy, case, key)
            with open(path, "rb") as f:
                original = f.read()
            if change is None:
                os.remove(path)
            else:
                with open(path, "wb") as f:
                    f.write(change(original))
            run = check(copy)
            with open(path, "wb") as f:
                f.write(original)
            wanted = "case %s: %s" % (case, key)
            if run.returncode != 1 or wanted not in run.stdout:
                problems.append("%s changed: status %d, output:\n%s" % (wanted, run.returncode, run.stdout))
    for p in problems:
        sys.stdout.write(p + "\n")
    print("self-check: %d changes, %d not caught" % (len(mutations), len(problems)))
    return 1 if problems else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", choices=["record", "check", "self-check"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--fits-fixture", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--cases", default=os.path.join(HERE, "cases.txt"))
    parser.add_argument("--expected", default=os.path.join(HERE, "expected"))
    parser.add_argument("--only", default="")
    parser.add_argument("--twice", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--keep", default="", help="check: store each differing case's outputs here")
    args = parser.parse_args()
    for name in ("program", "fits_fixture", "window"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    if args.mode == "self-check":
        return self_check(args)
    cases = [c for c in read_cases(args.cases) if re.search(args.only, c.name)]
    runs = 2 if args.mode == "record" or args.twice else 1
    started = time.monotonic()
    failures = []
    # Below /tmp whatever TMPDIR says: the folders' names (normalised) keep their length.
    with tempfile.TemporaryDirectory(prefix="eclipsefit-golden-", dir="/tmp") as scratch:
        def one(case):
            try:
                first = stored(run_case(case, args, scratch))
            except (OSError, RuntimeError, subprocess.SubprocessError) as error:
                return case, None, ["case %s: the run failed: %s\n" % (case.name, error)]
            for _ in range(runs - 1):
                try:
                    again = stored(run_case(case, args, scratch))
                except (OSError, RuntimeError, subprocess.SubprocessError) as error:
                    return case, None, ["case %s: the second run failed: %s\n" % (case.name, error)]
                if again != first:
                    return case, first, differences(case.name + " (second run)", first, again)
            return case, first, []

        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            results = list(pool.map(one, cases))
    for case, outputs, unstable in results:
        folder = os.path.join(args.expected, case.name)
        if outputs is None:
            failures.extend(unstable)
            continue
        if unstable:
            failures.append("case %s is not deterministic:\n%s" % (case.name, "".join(unstable)))
            continue
        if args.mode == "record":
            write_stored(folder, outputs)
            continue
        expected = read_expected(folder)
        if expected is None:
            failures.append("case %s: nothing recorded in %s\n" % (case.name, folder))
            continue
        found = differences(case.name, expected, outputs)
        if found and args.keep:
            write_stored(os.path.join(args.keep, case.name), outputs)
        failures.extend(found)
    if not args.only and os.path.isdir(args.expected):
        known = {c.name for c in cases}
        for stale in sorted(set(os.listdir(args.expected)) - known):
            if args.mode == "record":
                shutil.rmtree(os.path.join(args.expected, stale))
            else:
                failures.append("case %s recorded but not in the table\n" % stale)
    for f in failures:
        sys.stdout.write(f)
    print("%s: %d cases, %d run(s) each, %.1f s, %d difference(s)" % (
        args.mode, len(cases), runs, time.monotonic() - started, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
