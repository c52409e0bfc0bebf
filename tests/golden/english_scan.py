#!/usr/bin/env python3
"""English runs say nothing in German: every command-line case of the golden table (cases.txt),
and the extra cases of english_cases.txt (paths the table does not reach), run once with
`--lang en` in front of the arguments and once with ECLIPSEFIT_LANG=en, and every output scanned:
standard output, standard error and every file the run wrote or changed (result file, chi² log
test.txt, JSON, fits CSV, summary, the texts of SVG figures). Pictures (GIF, PNG, PDF, FITS) hold
no readable text and are left out; their SVG twins are scanned.

The window sessions of the table (golden_window_sessions) run with ECLIPSEFIT_LANG=en, their
dialogs (titles, prompts, offered values, message boxes) and files scanned the same way.

A case of the golden table must also end with its recorded exit status: an English run that
is refused where the German one ran is a fault even when its refusal is English.

  english_scan.py --program BIN --fits-fixture BIN --window BIN [--only REGEX] [--jobs N]
  english_scan.py self-check --program BIN --fits-fixture BIN --window BIN

A German word is a word with an umlaut or ß, or one of the German words listed in
tests/support/german_words.h (the list the C++ tests use, read from there). Words the case
itself brings in (its arguments, its inputs' names and their header lines: file names such as
"ohne_pdcsap.fits" or "bild.gif" are echoed as given) are not counted. Outputs are read as
UTF-8, else as Windows-1252 (the result file and the chi² log).

self-check proves the scan can fail: the same cases run in German must be found German, and a
case whose English output holds one German word must be named with that word.
"""
import argparse
import concurrent.futures
import os
import pty
import re
import subprocess
import sys
import tempfile

import golden

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(golden.ROOT, "tests", "support"))
from german_word_list import german_in as german_words_in, german_words  # noqa: E402
PICTURES = (".gif", ".png", ".pdf", ".fits", ".gz")


WORDS = german_words()


def words_of(text):
    return re.findall(r"[^\W\d_]+", text)


def decoded(data):
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


def svg_texts(text):
    return re.sub(r"<[^>]*>", " ", text)


def german_in(text, own):
    return sorted(set(german_words_in(text, WORDS, own)))


def own_words(case):
    """Words the case brings in itself: its arguments, its inputs' names and header lines."""
    text = " ".join(case.arguments) + " " + " ".join(case.inputs)
    if case.window:  # a session's inputs are named in golden_window_sessions.cpp, all from inputs/
        text += " " + " ".join(os.listdir(golden.INPUTS))
    for item in case.inputs:
        source = item.partition(">")[0]
        for folder in (golden.INPUTS, golden.DATA):
            path = os.path.join(folder, source)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    head = f.read(4096)
                if b"\0" not in head:
                    text += " " + " ".join(l for l in decoded(head).splitlines() if not re.match(r"\s*[-+\d.]", l))
            elif os.path.isdir(path):
                text += " " + " ".join(os.listdir(path))
    words = {w.lower() for w in words_of(text)}
    # The result file proposed beside a measurement file: its name with "res" after it.
    return words | {w + "res" for w in words}


def run_window(case, window, work, way):
    """{output name: text} of a window session: its dialogs and the files it wrote."""
    env = golden.environment(ECLIPSEFIT_GOLDEN_OUT=work, ECLIPSEFIT_LANG="" if way == "german" else "en")
    run, session = golden.run_window_session(window, case.arguments[1], work, env)
    if session is None:
        return {"the run": "the session failed: " + decoded(run.stdout)[-3000:]}
    return {name: decoded(data) for name, data in golden.snapshot(work).items()
            if not name.lower().endswith(PICTURES) and b"\0" not in data}


def run_in(case, program, fits_fixture, window, scratch, way):
    """{output name: text} of the case run in English the given way ("option" or "environment"),
    or in German ("german", for the self-check)."""
    work = tempfile.mkdtemp(prefix=case.name + "-", dir=scratch)
    if case.window:
        return run_window(case, window, work, way)
    golden.prepare_inputs(case, work, fits_fixture)
    before = golden.snapshot(work)
    arguments = [a.replace("@WORK@", work) for a in case.arguments if a not in ("@full-stdout", "@terminal-stderr")]
    extra = {"ECLIPSEFIT_LANG": "en" if way == "environment" else ""}
    if way != "german":
        # The yes/no answers follow the language: the German j is the English y.
        arguments = [{"j": "y", "J": "Y"}.get(a, a) if k > 0 and arguments[k - 1] in ("--vary-slope", "--vary-quadratic")
                     else a for k, a in enumerate(arguments)]
    if way == "option":
        arguments = ["--lang", "en"] + arguments
    env = golden.environment(**extra)
    if "@terminal-stderr" in case.arguments:
        # Standard error on a terminal: the progress line "Fit k of N" is written there.
        master, slave = pty.openpty()
        run = subprocess.run([program] + arguments, cwd=work, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=slave, env=env, timeout=golden.TIMEOUT)
        os.close(slave)
        run.stderr = b""
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # EIO: the terminal's other end is closed and everything read
                break
            if not chunk:
                break
            run.stderr += chunk
        os.close(master)
        if b"Fit 1" not in run.stderr:
            outputs = {"the run": "no progress line on the terminal: %r" % run.stderr[-300:]}
            return outputs
    else:
        run = golden.run_program(program, arguments, work, env, full_stdout="@full-stdout" in case.arguments)
    outputs = {"stdout": decoded(run.stdout), "stderr": decoded(run.stderr)}
    # A recorded case ends in English as in German: the same exit status.
    recorded = os.path.join(HERE, "expected", case.name, "exit_status")
    if way != "german" and os.path.exists(recorded):
        with open(recorded, "rb") as f:
            expected = int(f.read())
        if run.returncode != expected:
            return {"the run": "exit status %d, in German %d; standard error: %s" % (
                run.returncode, expected, decoded(run.stderr)[-1000:])}
    for name, data in golden.snapshot(work).items():
        if before.get(name) == data or name.lower().endswith(PICTURES) or b"\0" in data:
            continue
        text = decoded(data)
        outputs[name] = svg_texts(text) if name.lower().endswith(".svg") else text
    return outputs


def scan(cases, args, ways):
    """[(case, way, output, words)] of every German word found."""
    found = []
    with tempfile.TemporaryDirectory(prefix="eclipsefit-english-", dir="/tmp") as scratch:
        def one(job):
            case, way = job
            own = own_words(case)
            outputs = run_in(case, args.program, args.fits_fixture, args.window, scratch, way)
            if "the run" in outputs:
                return [(case.name, way, "the run", [outputs["the run"]])]
            found = [(case.name, way, name, german_in(text, own)) for name, text in sorted(outputs.items())]
            return [row for row in found if row[3]]

        # A window session has no --lang of its own: it runs once, with ECLIPSEFIT_LANG.
        jobs = [(c, w) for c in cases for w in ways if not (c.window and w == "option")]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for result in pool.map(one, jobs):
                found.extend(result)
    return found


def all_cases(only):
    cases = golden.read_cases(os.path.join(HERE, "cases.txt")) + golden.read_cases(
        os.path.join(HERE, "english_cases.txt"))
    return [c for c in cases if re.search(only, c.name)]


def self_check(args):
    failures = []
    names = ("bad_count", "file_missing", "sample_default", "help", "window_refused_file")
    german = all_cases("^(%s)$" % "|".join(names))
    found = {(c, o) for c, _, o, _ in scan(german, args, ["german"])}
    for case in names:
        if not any(c == case for c, _ in found):
            failures.append("self-check: the German run of %s was not found German\n" % case)
    if not german_in("Done: the fit failed (fehlgeschlagen).", set()) == ["fehlgeschlagen"]:
        failures.append("self-check: one German word in an English line was not found\n")
    if german_in("The file \"ohne.csv\" is empty.", {"ohne", "csv"}):
        failures.append("self-check: a word of the case's own file name was counted\n")
    for f in failures:
        sys.stdout.write(f)
    print("self-check: %d failure(s)" % len(failures))
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("mode", nargs="?", default="check", choices=["check", "self-check"])
    parser.add_argument("--program", required=True)
    parser.add_argument("--fits-fixture", required=True)
    parser.add_argument("--window", required=True)
    parser.add_argument("--only", default="")
    parser.add_argument("--jobs", type=int, default=4)
    args = parser.parse_args()
    args.program, args.fits_fixture, args.window = (os.path.abspath(a) for a in (args.program, args.fits_fixture, args.window))
    if args.mode == "self-check":
        return self_check(args)
    cases = all_cases(args.only)
    found = scan(cases, args, ["option", "environment"])
    for case, way, output, words in found:
        how = "--lang en" if way == "option" else "ECLIPSEFIT_LANG=en"
        if output == "the run":
            print("case %s (%s): %s" % (case, how, words[0]))
        else:
            print("case %s (%s): %s holds German: %s" % (case, how, output, ", ".join(words)))
    print("english scan: %d cases (window sessions one way, the others two), %d output(s) with German" % (
        len(cases), len(found)))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
