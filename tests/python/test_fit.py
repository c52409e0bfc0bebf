"""eclipsefit.fit: batch mode's evaluation from Python. The same numbers as batch mode's JSON line and
fits file for the same inputs (the shipped sample, a JD comma file without errors, a TESS-like FITS
light curve, and every option of the evaluation), the program's refusals as RefusedInput, a failed
campaign as FitFailed with its partial result, the same result for any thread count, no file
written, the times' system carried by read()'s TimeArray."""

import csv
import inspect
import json
import os
import subprocess
import sys
import _thread
import threading
from time import sleep

import numpy as np
import pytest

import eclipsefit

HELPER = os.environ["ECLIPSEFIT_TEST_HELPER"]
PROGRAM = os.environ["ECLIPSEFIT_PROGRAM"]
SAMPLE = os.path.join(os.environ["ECLIPSEFIT_DATA_DIR"], "messdaten_2014-04-21.csv")


def batch(tmp_path, path, *options, starts="builtin"):
    """Batch mode on one file: its JSON line parsed (without the file names) and its fits file's
    columns as numpy.longdouble (NaN for an empty field). starts "builtin" adds --starts builtin
    (fit()'s starts="builtin"); "auto" leaves batch mode's default, start values found from the data."""
    out = tmp_path / "batch"
    out.mkdir(exist_ok=True)
    run = subprocess.run([PROGRAM, "--batch", str(path), "--json", "--result", str(out / "res.txt"),
                          "--fits", str(out / "fits.csv"), *(["--starts", "builtin"] if starts == "builtin" else []),
                          *options],
                         cwd=out, capture_output=True, timeout=600)
    assert run.returncode in (0, 1), run.stderr.decode()
    line = json.loads(run.stdout)
    del line["file"]
    del line["inputs"]["resultFile"]
    with open(out / "fits.csv", newline="") as f:
        rows = list(csv.reader(f))
    columns = {name: np.array([np.longdouble(r[c]) if r[c] else np.longdouble("nan") for r in rows[1:]])
               for c, name in enumerate(rows[0]) if name != "k" and not name.startswith("dayStart")}
    return line, columns, run.returncode


def write_jd_file(path):
    """The sample's points as JD (its hours after JD 2457926.5, the start of that day), two comma
    columns without errors."""
    lines = ["JD,flux"]
    for row in open(SAMPLE, encoding="cp1252").read().splitlines():
        if row:
            hours, flux = row.split(";")[:2]
            lines.append(f"{2457926.5 + float(hours) / 24:.8f},{flux}")
    path.write_text("\n".join(lines) + "\n")
    return path


def write_fits_file(path):
    subprocess.run([HELPER, "fits", str(path)], capture_output=True, check=True)
    return path


def write_transit_file(path, magnitudes=False):
    """A transit in BTJD as a comma file with a header: a trapezoid 0.0095 deep, 0.11 d from first
    to last contact with 0.014 d ingresses, mid-time 1815.45, 2-min cadence, Gaussian noise of
    0.0008 (drawn with a fixed seed) and that error column; in magnitudes (m = -2.5 log10 F, the
    error 1.0857 sigma/F) with magnitudes=True."""
    rng = np.random.default_rng(11)
    t = np.arange(0, 0.5, 2 / 1440) + 1815.2
    x = np.abs(t - 1815.45)
    dip = np.where(x < 0.055 - 0.014, 0.0095, np.clip((0.055 - x) / 0.014, 0, 1) * 0.0095)
    flux = 1 - dip + rng.normal(0, 0.0008, t.size)
    if magnitudes:
        rows = [f"{a:.6f},{-2.5 * np.log10(b):.7f},{1.0857 * 0.0008 / b:.7f}" for a, b in zip(t, flux)]
        path.write_text("time,mag,mag_err\n" + "\n".join(rows) + "\n")
    else:
        path.write_text("time,flux,flux_err\n" + "\n".join(f"{a:.6f},{b:.6f},0.000800" for a, b in zip(t, flux)) + "\n")
    return path


def write_occultation_file(path):
    """A video occultation of a point-like star in seconds (25 frames a second for 30 s): the
    signal drops from 1 to 0.08 between 12340.37 s and 12348.91 s, with noise of 0.05 and no
    error column."""
    rng = np.random.default_rng(12)
    t = np.arange(0, 30, 0.04) + 12330.0
    flux = np.where((t > 12340.37) & (t < 12348.91), 0.08, 1.0) + rng.normal(0, 0.05, t.size)
    path.write_text("seconds,signal\n" + "\n".join(f"{a:.2f},{b:.5f}" for a, b in zip(t, flux)) + "\n")
    return path


# (file, read()'s options, batch mode's options, fit()'s options): each option of fit under batch
# mode's name, its value as batch mode's text.
CASES = {
    "sample": ("sample", {}, [], {}),
    "sample, every option": ("sample", {},
                             ["--fix", "v", "--factor", "1.5", "--exposure", "0.01", "--ld", "0.4,0.25",
                              "--vary-quadratic", "n", "--method", "ar", "--scale-errors", "--rp", "0.08",
                              "--t0", "2.7501"],
                             dict(fix="v", factor="1.5", exposure="0.01", ld="0.4,0.25", vary_quadratic=False,
                                  method="ar", scale_errors=True, Rp="0.08", t0="2.7501")),
    "sample, permutation": ("sample", {},
                            ["--method", "permutation", "--exposure", "0.01", "--supersample", "5",
                             "--vary-slope", "n", "--fp", "0.39", "--fs", "0.0", "--m", "0.02", "--a", "0.001"],
                            dict(method="permutation", exposure="0.01", supersample=5, vary_slope=False,
                                 fp="0.39", fs="0.0", m="0.02", a="0.001")),
    "JD comma file": ("jd", dict(time="jd"), ["--time", "jd", "--t0", "2457926.6145833", "--factor", "-2.5"],
                      dict(t0="2457926.6145833", factor=-2.5)),
    "FITS file": ("fits", {}, ["--t0", "1600.7708", "--rp", "0.3", "--fp", "0.39", "--p", "0.3", "--v", "13",
                               "--fix", "v,p", "--vary-quadratic", "n"],
                  dict(t0="1600.7708", Rp="0.3", Fp="0.39", p="0.3", v="13", fix=["v", "p"], vary_quadratic=False)),
}

# The kinds, from start values found from the data only (batch mode's default): (file, read()'s
# options, batch mode's options, fit()'s options).
KIND_CASES = {
    "transit": ("transit", dict(time="btjd"), ["--time", "btjd", "--kind", "transit"], dict(kind="transit")),
    "transit, ld and period": ("transit", dict(time="btjd"),
                               ["--time", "btjd", "--kind", "transit", "--ld", "0.4,0.25", "--period", "3.2"],
                               dict(kind="transit", ld="0.4,0.25", period="3.2")),
    "transit in magnitudes, columns by name": (
        "transit in magnitudes", dict(time="btjd", magnitudes=True, columns=("time", "MAG", "mag_err")),
        ["--time", "btjd", "--magnitudes", "--columns", "time,MAG,mag_err", "--kind", "transit"],
        dict(kind="transit")),
    "occultation": ("occultation", dict(time="s"),
                    ["--time", "s", "--kind", "occultation", "--exposure", "0.04s", "--shadow-speed", "5.5"],
                    dict(kind="occultation", exposure="0.04s", shadow_speed=5.5)),
    "occultation, exposure in the file's unit": ("occultation", dict(time="s"),
                                                 ["--time", "s", "--kind", "occultation", "--exposure", "0.04"],
                                                 dict(kind="occultation", exposure="0.04")),
    "mutual, in English": ("transit", dict(time="btjd", lang="en"), ["--time", "btjd", "--kind", "mutual",
                                                                      "--lang", "en"],
                           dict(kind="mutual", lang="en")),
}


def file_of(kind, tmp_path):
    if kind == "sample":
        return SAMPLE
    if kind == "jd":
        return write_jd_file(tmp_path / "jd.csv")
    if kind == "transit":
        return write_transit_file(tmp_path / "transit.csv")
    if kind == "transit in magnitudes":
        return write_transit_file(tmp_path / "transit_mag.csv", magnitudes=True)
    if kind == "occultation":
        return write_occultation_file(tmp_path / "occultation.csv")
    return write_fits_file(tmp_path / "curve.fits")


@pytest.mark.parametrize("starts", ["auto", "builtin"])
@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_the_numbers_are_batch_modes(tmp_path, case, starts):
    kind, read_options, batch_options, fit_options = CASES[case]
    path = file_of(kind, tmp_path)
    count, seed = 25, 987654321
    line, columns, status = batch(tmp_path, path, "--count", str(count), "--seed", str(seed), *batch_options,
                                  starts=starts)
    # Without starts=, fit() finds the start values not given from the data, as batch mode does.
    chosen = dict(starts="builtin") if starts == "builtin" else {}
    result = eclipsefit.fit(*eclipsefit.read(path, **read_options)[:3], count=count, seed=seed, **fit_options,
                            **chosen)
    assert status == 0
    same_as_batch(result, line, columns)
    # ar and permutation leave out copies that cannot be fitted, and count them.
    assert result["completedFits"] == count - (result["noise"] or {}).get("failedCopies", 0)
    # Batch mode's line names the found starts (its "event" member) only when it found them.
    assert ("event" in result) == (starts == "auto")


def test_the_sample_fitted_as_it_comes_is_batch_modes_default_run(tmp_path):
    """fit(*read(path)[:3], count=N, seed=S) is eclipsefit --batch path --count N --seed S --json, to
    the last bit: the start values are found from the data (all eight, t0 near the sample's eclipse)."""
    line, columns, status = batch(tmp_path, SAMPLE, "--count", "30", "--seed", "4242", starts="auto")
    result = eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=30, seed=4242)
    assert status == 0
    same_as_batch(result, line, columns)
    found = result["event"]["startsFound"]
    assert found == {name: True for name in eclipsefit.PARAMETER_NAMES}
    builtin = eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=30, seed=4242, starts="builtin")
    assert builtin["inputs"]["start"]["v"] == 11.24 and result["inputs"]["start"]["v"] != 11.24
    assert abs(result["inputs"]["start"]["t0"] - 2.75) < 0.05


@pytest.mark.parametrize("case", KIND_CASES, ids=list(KIND_CASES))
def test_the_kinds_numbers_are_batch_modes(tmp_path, case):
    kind, read_options, batch_options, fit_options = KIND_CASES[case]
    path = file_of(kind, tmp_path)
    count, seed = 20, 4
    line, columns, status = batch(tmp_path, path, "--count", str(count), "--seed", str(seed), *batch_options,
                                  starts="auto")
    result = eclipsefit.fit(*eclipsefit.read(path, **read_options)[:3], count=count, seed=seed, **fit_options)
    assert status == 0
    same_as_batch(result, line, columns)
    event = result["event"]
    assert event["kind"] == fit_options["kind"] and event["starts"] == "auto"
    assert event["startsFound"]["t0"] and event["quantities"]


def test_the_kind_cases_reach_what_they_are_about(tmp_path):
    """The kinds' table covers what it claims: the transit's Fs held at 0 and its quantities (with
    a/R* and i from the period), the magnitudes turned into fluxes near 1, the occultation's D and R
    in seconds with the chord in km, the exposure with its unit in hours, English inputs."""
    transit = eclipsefit.fit(*eclipsefit.read(write_transit_file(tmp_path / "t.csv"), time="btjd")[:3], count=5,
                             seed=1, **KIND_CASES["transit, ld and period"][3])
    assert transit["inputs"]["held"]["Fs"] and transit["parameters"]["Fs"]["mean"] == 0
    assert {"depth", "k", "b", "T14", "T23", "aOverR", "inclination"} <= set(transit["event"]["quantities"])
    assert abs(transit["event"]["quantities"]["T14"]["mean"] - 0.11) < 0.01
    time, flux, _, _ = eclipsefit.read(write_transit_file(tmp_path / "m.csv", magnitudes=True), time="btjd",
                                       magnitudes=True, columns=("time", "MAG", "mag_err"))
    assert abs(np.median(flux) - 1) < 0.01
    occultation = eclipsefit.fit(*eclipsefit.read(write_occultation_file(tmp_path / "o.csv"), time="s")[:3],
                                 count=5, seed=1, **KIND_CASES["occultation"][3])
    quantities = occultation["event"]["quantities"]
    assert abs(quantities["D"]["mean"] - 12340.37) < 0.1 and abs(quantities["R"]["mean"] - 12348.91) < 0.1
    assert "chordLength" in quantities and occultation["event"]["shadowSpeed"] == 5.5
    assert occultation["inputs"]["exposure"]["length"] == pytest.approx(0.04 / 3600, rel=1e-15)
    english = eclipsefit.fit(*eclipsefit.read(write_transit_file(tmp_path / "e.csv"), time="btjd")[:3], count=5,
                             seed=1, **KIND_CASES["mutual, in English"][3])
    assert english["inputs"]["language"] == "en"


def same_as_batch(result, line, columns):
    fits = result.pop("fits")
    messages = result.pop("messages")
    # Every key and value of the line: parameters, spreads, quantiles, durations, completedFits,
    # the direct fit, the noise, the inputs as run.
    assert result == line
    # The per-fit values to the last bit of the long double, against the fits file's shortest texts.
    assert set(fits) == set(columns)
    for name, values in columns.items():
        assert fits[name].dtype == np.longdouble
        assert np.array_equal(fits[name], values, equal_nan=True), name
    assert all(isinstance(m, str) for m in messages)


def test_the_cases_reach_what_they_are_about(tmp_path):
    """The table above covers what it claims: a day-based system, errors from the scatter, a FITS
    header's system, each method, the exposure's chosen and given counts."""
    jd = eclipsefit.fit(*eclipsefit.read(write_jd_file(tmp_path / "jd.csv"), time="jd")[:3], count=3, seed=1,
                        t0="2457926.6145833")
    assert jd["time"]["system"] == "jd" and jd["time"]["dayStart"] == 2457926.5
    assert jd["fluxErrors"]["source"] == "scatter" and jd["fluxErrors"]["sigma"] > 0
    assert "t0_jd" in jd["fits"]
    curve = eclipsefit.fit(*eclipsefit.read(write_fits_file(tmp_path / "curve.fits"))[:3], count=3, seed=1,
                           **CASES["FITS file"][3])
    assert curve["time"]["system"] == "btjd" and curve["completedFits"] == 3
    every = eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=3, seed=1, **CASES["sample, every option"][3])
    assert every["inputs"]["method"] == "ar" and every["noise"]["arModel"] is not None
    assert every["inputs"]["held"]["v"] and every["inputs"]["exposure"]["supersampleGiven"] is False
    assert every["inputs"]["limbDarkening"] == {"u1": 0.4, "u2": 0.25} and every["noise"]["scaleFactor"] >= 1
    permutation = eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=3, seed=1, **CASES["sample, permutation"][3])
    assert permutation["noise"]["shifts"] == 3 and permutation["inputs"]["exposure"]["supersample"] == 5


def test_the_same_result_for_one_and_four_threads():
    points = eclipsefit.read(SAMPLE)[:3]
    one = eclipsefit.fit(*points, count=40, seed=5, threads=1)
    four = eclipsefit.fit(*points, count=40, seed=5, threads=4)
    fits_one, fits_four = one.pop("fits"), four.pop("fits")
    assert one == four
    assert fits_one.keys() == fits_four.keys()
    for name in fits_one:
        assert np.array_equal(fits_one[name], fits_four[name], equal_nan=True), name


def test_the_gil_is_released_while_the_fits_run():
    """While a thread is inside the extension's fit, this one keeps running Python and sees it there
    again and again. With the GIL held through the call, this thread could only look at the few
    bytecode boundaries of that line before and after the call (a handful of looks); 1000 fits on
    one thread take a good fraction of a second, in which a free thread looks about every 0.1 ms."""
    call = fit_call_line()
    points = eclipsefit.read(SAMPLE)[:3]
    done = []
    worker = threading.Thread(target=lambda: done.append(eclipsefit.fit(*points, count=1000, seed=1, threads=1)))
    looks = 0
    worker.start()
    while worker.is_alive():
        frame = sys._current_frames().get(worker.ident)
        while frame is not None:
            if frame.f_code is eclipsefit.fit.__code__ and frame.f_lineno == call:
                looks += 1
            frame = frame.f_back
        sleep(1e-4)  # leaves the GIL to the worker's progress between two fits
    worker.join()
    assert done and done[0]["completedFits"] == 1000
    assert looks > 50, looks


def fit_call_line():
    lines, first = inspect.getsourcelines(eclipsefit.fit)
    return first + next(i for i, line in enumerate(lines) if "_eclipsefit.fit(" in line)


def test_ctrl_c_inside_the_fits_is_a_keyboard_interrupt():
    """Ctrl-C (here interrupt_main, from a thread that has seen this one inside the extension's fit)
    comes out of fit as KeyboardInterrupt, and the next call runs as ever. (That the campaign stops
    after the running fit rather than at its end is not seen from here.)"""
    call = fit_call_line()
    main = threading.get_ident()
    def interrupt():
        while True:
            frame = sys._current_frames().get(main)
            while frame is not None:
                if frame.f_code is eclipsefit.fit.__code__ and frame.f_lineno == call:
                    _thread.interrupt_main()
                    return
                frame = frame.f_back
            sleep(1e-4)
    points = eclipsefit.read(SAMPLE)[:3]
    watcher = threading.Thread(target=interrupt)
    watcher.start()
    with pytest.raises(KeyboardInterrupt):
        eclipsefit.fit(*points, count=1000, seed=1, threads=1)
    watcher.join()
    assert eclipsefit.fit(*points, count=3, seed=1)["completedFits"] == 3


def test_float_times_are_the_longdouble_times_they_round_to():
    """float64 times are taken exactly as the long doubles they are."""
    time, flux, error, _ = eclipsefit.read(SAMPLE)
    as_double = time.astype(np.float64)
    a = eclipsefit.fit(as_double, flux, error, count=5, seed=2)
    b = eclipsefit.fit(as_double.astype(np.longdouble), flux, error, count=5, seed=2)
    a.pop("fits"), b.pop("fits")
    assert a == b


def test_the_module_writes_no_file(tmp_path, monkeypatch):
    data = tmp_path / "data"
    data.mkdir()
    path = write_jd_file(data / "jd.csv")
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    before = sorted(os.listdir(data))
    eclipsefit.fit(*eclipsefit.read(path, time="jd")[:3], count=3, seed=1, t0="2457926.6145833")
    eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=3, seed=1, method="ar", starts="builtin")
    with pytest.raises(eclipsefit.RefusedInput):
        eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=0)
    # Batch mode would have written the chi² log test.txt and a result file here.
    assert os.listdir(work) == [] and sorted(os.listdir(data)) == before


REFUSALS = [
    # The request's own checks, in the catalogue's words.
    (dict(count=0), "Die Anzahl der Variationen 0 liegt nicht zwischen 1 und 1000."),
    (dict(exposure=-0.01), "Die Belichtungszeit ist nicht größer als 0 oder nicht endlich."),
    (dict(exposure=0.01, supersample=4), "Die Anzahl der Zeitpunkte je Belichtung 4 ist gerade."),
    (dict(exposure=0.01, supersample=1003), "Die Anzahl der Zeitpunkte je Belichtung 1003 ist größer als 1001."),
    (dict(ld=(1.5, 0.2)), "Die Randverdunkelung ergibt auf einem Teil der Scheibe eine negative Helligkeit."),
    # Start values no fit could move, as batch mode says it (without the file).
    (dict(p=0), "ohne Einfluss auf das Modell beim Startwert: p = 0 (das Modell hängt nur von p² ab"),
    (dict(fix="t0,v,p,rp,fs,fp", vary_slope=False), "kein Parameter ist frei, es gibt nichts zu fitten"),
]


@pytest.mark.parametrize("options,message", REFUSALS)
def test_refusals_are_named_with_the_programs_message(options, message):
    with pytest.raises(eclipsefit.RefusedInput) as raised:
        eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], seed=1, **{"count": 5, **options})
    assert isinstance(raised.value, eclipsefit.Error) and isinstance(raised.value, ValueError)
    assert message in str(raised.value) and raised.value.messages
    assert not str(raised.value).startswith("Datei")


@pytest.mark.parametrize("starts", ["auto", "builtin"])
def test_a_start_refusal_is_batch_modes_message(tmp_path, starts):
    chosen = ["--starts", "builtin"] if starts == "builtin" else []
    run = subprocess.run([PROGRAM, "--batch", SAMPLE, *chosen, "--p", "0", "--result", str(tmp_path / "r.txt")],
                         cwd=tmp_path, capture_output=True, timeout=600)
    assert run.returncode == 2
    with pytest.raises(eclipsefit.RefusedInput) as raised:
        eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], p="0", starts=starts)
    said = run.stderr.decode().splitlines()[0]
    assert said == f'eclipsefit: Datei "{SAMPLE}": {raised.value}'


# The refusals of the start values found from the data, each as batch mode says it (without the
# file): (file, read()'s options, batch mode's options, fit()'s options, a piece of the message).
START_REFUSALS = {
    "t0 outside the data": ("sample", {}, ["--t0", "7.5"], dict(t0="7.5"),
                            "der Startwert t0 = 7.5 liegt außerhalb der Messzeiten"),
    "t0 outside, in English": ("sample", dict(lang="en"), ["--t0", "7.5", "--lang", "en"], dict(t0="7.5", lang="en"),
                               "the start value t0 = 7.5 lies outside"),
    "point-like ingress without exposure": ("occultation", dict(time="s"), ["--time", "s", "--kind", "occultation"],
                                            dict(kind="occultation"), "--exposure"),
    "no event in a flat series": ("flat", {}, [], {}, "kein Ereignis zu finden"),
}


@pytest.mark.parametrize("case", START_REFUSALS, ids=list(START_REFUSALS))
def test_start_refusals_are_batch_modes_messages(tmp_path, case):
    kind, read_options, batch_options, fit_options, piece = START_REFUSALS[case]
    if kind == "flat":
        path = tmp_path / "flat.csv"
        path.write_text("".join(f"{0.01 * i:.2f};{1 + 0.001 * (-1) ** i:.4f};0.001\n" for i in range(200)))
    else:
        path = file_of(kind, tmp_path)
    run = subprocess.run([PROGRAM, "--batch", str(path), *batch_options, "--result", str(tmp_path / "r.txt")],
                         cwd=tmp_path, capture_output=True, timeout=600)
    assert run.returncode == 2
    with pytest.raises(eclipsefit.RefusedInput) as raised:
        eclipsefit.fit(*eclipsefit.read(path, **read_options)[:3], **fit_options)
    said = [line for line in run.stderr.decode().splitlines() if piece in line]
    prefix = "File" if fit_options.get("lang") == "en" else "Datei"
    assert said == [f'eclipsefit: {prefix} "{path}": {raised.value}']
    assert raised.value.messages == [str(raised.value)]


def test_a_failed_campaign_is_fit_failed_with_batch_modes_partial_result(tmp_path):
    # Three points in the total occultation, p free: with this seed a fit of the campaign meets a
    # singular matrix, and the campaign stops there.
    path = write_fits_file(tmp_path / "curve.fits")
    options = ["--t0", "1600.7708", "--rp", "0.3", "--fp", "0.39", "--p", "0.3", "--v", "13", "--fix", "p"]
    line, columns, status = batch(tmp_path, path, "--count", "10", "--seed", "1", *options)
    assert status == 1
    with pytest.raises(eclipsefit.FitFailed) as raised:
        eclipsefit.fit(*eclipsefit.read(path)[:3], count=10, seed=1, t0="1600.7708", Rp="0.3", Fp="0.39", p="0.3",
                       v="13", fix="p", starts="builtin")
    failed = raised.value
    assert isinstance(failed, eclipsefit.Error)
    assert failed.result["completedFits"] < 10 and "fehlgeschlagen" in failed.result["failure"]
    assert str(failed) == "\n".join(failed.result["messages"]) == failed.result["failure"]
    same_as_batch(failed.result, line, columns)


def test_times_keep_their_system_only_while_they_are_the_files():
    time, flux, error, _ = eclipsefit.read(SAMPLE, time="jd")
    assert isinstance(time, eclipsefit.TimeArray) and time.time_system == "jd"
    assert time[3:].time_system == "jd" and time.copy().time_system == "jd"
    shifted = time - 2457000
    assert type(shifted) is np.ndarray
    with pytest.raises(ValueError, match="time_system: 'h', aber die Zeiten sind aus einer Datei in 'jd'"):
        eclipsefit.fit(time, flux, error, time_system="h")
    time += 0
    assert time.time_system is None
    with pytest.raises(ValueError, match="time: das Zeitsystem"):
        eclipsefit.fit(time, flux, error)


ARGUMENTS = [
    (dict(flux=np.ones(3)), ValueError, "flux: Form (3,), erwartet (400,) wie time"),
    (dict(error=np.ones((400, 1))), ValueError, "error: Form (400, 1), erwartet eindimensional"),
    (dict(count=2.5), TypeError, "count: eine ganze Zahl erwartet"),
    (dict(Rp="x"), ValueError, "Rp: 'x' ist keine Zahl"),
    (dict(rp=0.07, Rp=0.07), TypeError, "Rp ist schon gegeben"),
    (dict(fix="v,q"), ValueError, "fix: 'q' ist kein Parameter"),
    (dict(method="bootstrap"), ValueError, "method: 'bootstrap' ist keines der Verfahren"),
    (dict(supersample=3), ValueError, "supersample: wirkt nur zusammen mit exposure"),
    (dict(seed=-1), ValueError, "seed: -1 liegt nicht zwischen 0 und"),
    (dict(threads=0), ValueError, "threads: 0 ist kleiner als 1"),
    (dict(vary_slope="n"), TypeError, "vary_slope: True oder False erwartet"),
    (dict(columns=(1, 2)), TypeError, "columns: unbekannte Option"),
    (dict(time_system="hours"), ValueError, "time_system: 'hours' ist keines von"),
    (dict(Rp="1e400"), ValueError, "Rp: '1e400' ist dem Betrag nach größer als 1.7976931348623157e+308"),
    (dict(exposure=np.longdouble("1e-310")), ValueError, "exposure: 1e-310 ist dem Betrag nach kleiner als"),
]


@pytest.mark.parametrize("options,kind,message", ARGUMENTS)
def test_arguments_are_checked_and_named(options, kind, message):
    time, flux, error, _ = eclipsefit.read(SAMPLE)
    arguments = dict(time=np.asarray(time), flux=flux, error=error)
    for name in ("flux", "error"):
        if name in options:
            arguments[name] = options.pop(name)
    with pytest.raises(kind) as raised:
        eclipsefit.fit(arguments["time"], arguments["flux"], arguments["error"], **options)
    assert message in str(raised.value)


def test_a_zero_error_is_named():
    time, flux, error, _ = eclipsefit.read(SAMPLE)
    error = error.copy()
    error[7] = 0
    with pytest.raises(ValueError, match=r"error\[7\]: ist nach der Vergrößerung null"):
        eclipsefit.fit(time, flux, error)


# Where each option of batch mode's table is reached from Python: fit()'s or read()'s argument of
# the same name (a hyphen as "_"), or why it has none (an output file of batch mode, which the
# module does not write; the JSON, which fit() returns as a dict).
OPTION_HOMES = {
    "count": "fit", "factor": "fit", "kind": "fit", "starts": "fit", "period": "fit", "shadow-speed": "fit",
    "t0": "fit", "v": "fit", "p": "fit", "rp": "fit", "fs": "fit", "fp": "fit", "m": "fit", "a": "fit",
    "vary-slope": "fit", "vary-quadratic": "fit", "exposure": "fit", "supersample": "fit", "ld": "fit",
    "fix": "fit", "seed": "fit", "threads": "fit", "method": "fit", "scale-errors": "fit", "lang": "both",
    "columns": "read", "time": "read", "window": "read", "flux": "read", "magnitudes": "read",
    "result": "output", "picture": "output", "figure": "output", "figure-start": "output", "corner": "output",
    "size": "output", "fits": "output: fit()'s result['fits']", "json": "output: fit()'s result",
    "ephemeris": "timings", "epoch-window": "timings", "secondary": "timings", "secondary-phase": "timings",
    "shared-shape": "timings", "timings": "output: timings()'s result['table']", "oc-figure": "output",
    "noise": "fit", "prior": "fit", "samples": "output: fit()'s result['samples']",
    "audit": "output: batch mode only (the copies of the audit are not in the module)",
}

def test_every_batch_option_is_reached_under_its_name():
    """Batch mode's option table (its English help, which lists --lang too) against the module: an
    option added to batch mode without a home here fails, and every home takes its name."""
    run = subprocess.run([PROGRAM, "--lang", "en", "--help"], capture_output=True, timeout=60, check=True)
    names = []
    for line in run.stdout.decode().splitlines():
        if line.startswith("  --"):
            names += [word[2:] for word in line.split() if word.startswith("--")]
    assert "t0" in names and "shadow-speed" in names and "lang" in names
    assert sorted(set(names)) == sorted(OPTION_HOMES)
    read_arguments = inspect.signature(eclipsefit.read).parameters
    points = eclipsefit.read(SAMPLE)[:3]
    for name, home in OPTION_HOMES.items():
        python = name.replace("-", "_")
        if home in ("read", "both"):
            assert python in read_arguments, name
        if home == "timings":
            # The epoch series' options are timings()'s, described in its docstring.
            assert python + " :" in eclipsefit.timings.__doc__, name
        if home in ("fit", "both"):
            # A value of the wrong type is refused naming the argument: the name is known.
            with pytest.raises((TypeError, ValueError)) as raised:
                eclipsefit.fit(*points, **{python: object()})
            assert str(raised.value).startswith(python + ":") and "unbekannte Option" not in str(raised.value), name


# Options that batch mode refuses while it reads its command line: fit() refuses them naming the
# argument, with batch mode's words after it, in either language.
OPTION_REFUSALS = [
    (["--kind", "planet"], dict(kind="planet")),
    (["--starts", "given"], dict(starts="given")),
    (["--period", "3"], dict(period=3)),
    (["--kind", "transit", "--period", "x"], dict(kind="transit", period="x")),
    (["--kind", "occultation", "--shadow-speed", "-1"], dict(kind="occultation", shadow_speed="-1")),
    (["--exposure", "0,04s"], dict(exposure="0,04s")),
    (["--exposure", "2 weeks"], dict(exposure="2 weeks")),
]


@pytest.mark.parametrize("lang", ["de", "en"])
@pytest.mark.parametrize("batch_options,options", OPTION_REFUSALS)
def test_option_refusals_are_batch_modes(tmp_path, batch_options, options, lang):
    run = subprocess.run([PROGRAM, "--lang", lang, "--batch", SAMPLE, *batch_options], cwd=tmp_path,
                         capture_output=True, timeout=60)
    assert run.returncode == 2
    said = run.stderr.decode().splitlines()[0]
    with pytest.raises(ValueError) as raised:
        eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], lang=lang, **options)
    name, _, problem = str(raised.value).partition(": ")
    assert said == f"eclipsefit: --{name.replace('_', '-')}: {problem}"


def test_the_docstrings_describe_every_argument():
    """Every public function has a docstring with shapes, defaults and what it returns, and fit's and
    read's name each of their arguments at the start of a line of their parameter lists."""
    for function in (eclipsefit.model, eclipsefit.read, eclipsefit.fit):
        doc = function.__doc__
        assert "shape (N,)" in doc and "Default" in doc and "Returns" in doc, function.__name__
    listed = set()
    for line in eclipsefit.fit.__doc__.splitlines():
        words = line.strip().split(" : ")[0]
        if " : " in line.strip():
            listed.update(name.strip() for name in words.split(","))
    options = [name for name, home in OPTION_HOMES.items() if home in ("fit", "both")]
    for name in ["time", "flux", "error", "time_system"] + [n.replace("-", "_") for n in options]:
        assert name in listed or name in ("rp", "fs", "fp"), name
    read_doc = eclipsefit.read.__doc__
    for name in inspect.signature(eclipsefit.read).parameters:
        assert f"\n    {name} : " in read_doc, name


@pytest.mark.parametrize("t0", ["2.2", "3.3"])
def test_a_fit_from_a_t0_away_from_the_event_says_where_it_is(tmp_path, t0):
    """A given t0 inside the times but away from the eclipse: the campaign fails, and its messages
    end with batch mode's hint on where the event is, as in batch mode's result."""
    line, columns, status = batch(tmp_path, SAMPLE, "--count", "5", "--seed", "1", "--t0", t0, starts="auto")
    assert status == 1
    with pytest.raises(eclipsefit.FitFailed) as raised:
        eclipsefit.fit(*eclipsefit.read(SAMPLE)[:3], count=5, seed=1, t0=t0)
    messages = raised.value.result["messages"]
    assert messages[-1].startswith("Hinweis: die Messdaten zeigen ein Ereignis um 2.75")
    assert messages[-1].endswith(f"nicht beim Startwert t0 = {t0}; ohne --t0 wird es gefunden")
    same_as_batch(raised.value.result, line, columns)
