"""eclipsefit.read: the program's readers on the shipped sample, on column files and on a FITS light
curve written by cfitsio (python_test_helper), the options as batch mode's, the refusals as
eclipsefit.MeasurementFileError with the message batch mode prints, the argument checks."""

import os
import subprocess

import numpy as np
import pytest

import eclipsefit

HELPER = os.environ["ECLIPSEFIT_TEST_HELPER"]
PROGRAM = os.environ["ECLIPSEFIT_PROGRAM"]
SAMPLE = os.path.join(os.environ["ECLIPSEFIT_DATA_DIR"], "messdaten_2014-04-21.csv")


def write(path, text):
    path.write_bytes(text.encode("cp1252"))
    return path


def test_the_sample_as_written_in_it():
    rows = [line.split(";") for line in open(SAMPLE, encoding="cp1252").read().splitlines() if line]
    time, flux, error, info = eclipsefit.read(SAMPLE)
    assert time.dtype == flux.dtype == error.dtype == np.longdouble
    assert time.shape == flux.shape == error.shape == (len(rows),) == (400,)
    # The decimal texts rounded to long double, as the program reads them.
    assert np.array_equal(time, np.array([np.longdouble(r[0]) for r in rows]))
    assert np.array_equal(flux, np.array([np.longdouble(r[1]) for r in rows]))
    assert np.array_equal(error, np.array([np.longdouble(r[2]) for r in rows]))
    assert info["time_system"] == "h" and info["time_label"] == "h"
    assert info["day_start"] == 0 and isinstance(info["day_start"], np.longdouble)
    assert np.array_equal(info["hours"], time)
    assert info["errors_from_scatter"] is False and info["messages"] == []


def test_a_comma_file_in_jd_with_header_window_and_no_errors(tmp_path):
    text = "# observer's log\nJD,flux\n" + "".join(
        f"2457927.{3800 + 4 * i:05d},{1 - 0.001 * (i % 5):.4f}\n" for i in range(30))
    path = write(tmp_path / "jd.csv", text)
    # The window's ends lie between points (every 0.00004 d from .03800): the first five stay out.
    time, flux, error, info = eclipsefit.read(path, time="jd", window=(2457927.03818, 2457927.05))
    inside = range(5, 30)
    assert np.array_equal(time, np.array([np.longdouble(f"2457927.{3800 + 4 * i:05d}") for i in inside]))
    assert np.array_equal(flux, np.array([np.longdouble(f"{1 - 0.001 * (i % 5):.4f}") for i in inside]))
    assert error is None and info["errors_from_scatter"] is True
    assert info["time_system"] == "jd" and info["time_label"] == "JD"
    assert info["day_start"] == np.longdouble("2457926.5")  # JD days begin at noon
    assert np.max(np.abs(info["hours"] - (time - info["day_start"]) * 24)) < 1e-9
    assert info["messages"] == [
        "Zeiten der Messdatei in JD, gerechnet in h seit JD 2457926.5",
        'Kopfzeile (Zeile 2) übersprungen: "JD,flux"',
        'Spalten: Zeit 1 "JD", Fluss 2 "flux", keine Fehlerspalte',
        f"{30 - len(inside)} Punkte außerhalb des Zeitfensters weggelassen",
        "Flussfehler aus der Streuung (rms der Residuen des direkten Fits)",
    ]


def test_columns_pick_time_flux_and_error(tmp_path):
    path = write(tmp_path / "cols.txt", "".join(f"{0.1 * i:.1f}\t{5 + i}\t{2 + 0.01 * i:.2f}\t{0.5 + i}\n"
                                                 for i in range(10)))
    time, flux, error, info = eclipsefit.read(str(path), columns=(3, 2, 4))
    assert np.array_equal(time, np.array([np.longdouble(f"{2 + 0.01 * i:.2f}") for i in range(10)]))
    assert np.array_equal(flux, np.arange(5, 15, dtype=np.longdouble))
    assert np.array_equal(error, np.arange(10, dtype=np.longdouble) + np.longdouble("0.5"))
    time, flux, error, info = eclipsefit.read(os.fsencode(path), columns=[3, 2])
    assert error is None and info["errors_from_scatter"] is True


def read_helper_fits(path):
    out = subprocess.run([HELPER, "fits", str(path)], capture_output=True, text=True, check=True).stdout
    rows = [line.split() for line in out.splitlines()]
    kept = [r for r in rows if r[3] == "1"]
    as_longdouble = lambda column: np.array([np.longdouble(float.fromhex(r[column])) for r in kept])
    return len(rows), as_longdouble(0), as_longdouble(1), as_longdouble(2)


@pytest.mark.parametrize("name", ["curve.fits", "curve.fits.gz"])
def test_a_tess_light_curve(tmp_path, name):
    path = tmp_path / name
    rows, times, fluxes, errors = read_helper_fits(path)
    time, flux, error, info = eclipsefit.read(path)
    assert rows == 40 and time.shape == (37,)
    assert np.array_equal(time, times) and np.array_equal(flux, fluxes) and np.array_equal(error, errors)
    assert info["time_system"] == "btjd" and info["day_start"] == np.longdouble("1600.5")
    assert info["errors_from_scatter"] is False
    assert any("QUALITY" in m and "2" in m for m in info["messages"]), info["messages"]
    assert any("NaN" in m and "1" in m for m in info["messages"]), info["messages"]
    # SAP_FLUX is written as 0.98 of PDCSAP_FLUX, in single precision, and without the NaN of
    # PDCSAP_FLUX's row 7.
    sap_time, sap, _, sap_info = eclipsefit.read(path, flux="sap")
    assert sap_time.shape == (38,) and "SAP_FLUX" in sap_info["messages"][1]
    same = np.isin(sap_time, time)
    assert np.count_nonzero(same) == 37
    assert np.max(np.abs(sap[same] / flux - np.longdouble("0.98"))) < 1e-6
    # A --time given overrides the header, as in batch mode.
    assert eclipsefit.read(path, time="d")[3]["time_system"] == "d"


def batch_message(path, *options):
    """What batch mode prints about the file on standard error (it refuses with exit code 2)."""
    run = subprocess.run([PROGRAM, "--batch", str(path), "--json", *options], capture_output=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen"), cwd=os.path.dirname(str(path)))
    assert run.returncode == 2
    return run.stderr.decode("utf-8")


REFUSALS = [
    # file text (None: no file), read() options, batch options, line, what the problem says
    (None, {}, [], 0, "nicht vorhanden"),
    ("2.0;0.3;0.01\n2.1;0.3;0.01\n2.2;x;0.01\n", {}, [], 3, 'Fluss ist keine Zahl: "x"'),
    ("2.0;0.3;0.01\n2.1; 0.3;0.01\n", {}, [], 2, "Fluss beginnt mit einem Leerzeichen"),
    ("2.0;0.3;0\n", {}, [], 1, "Flussfehler ist nach der Vergrößerung null"),
    ("2.0;0.3;0.01\n", {"columns": (1, 2)}, ["--columns", "1,2"], 0, "die Wahl der Spalten gilt nur"),
    ("1,2,3\n4,5\n", {}, [], 2, ""),
    ("1,2,3\n4,5,6\n", {"columns": (1, 5)}, ["--columns", "1,5"], 1, ""),
    ("SIMPLE  =                    T / not really\n", {}, [], 0, ""),
]


@pytest.mark.parametrize("text,options,batch,line,problem", REFUSALS)
def test_refusals_carry_the_programs_message(tmp_path, text, options, batch, line, problem):
    path = tmp_path / "refused.csv"
    if text is not None:
        path.write_bytes(text.encode("cp1252"))
    with pytest.raises(eclipsefit.MeasurementFileError) as raised:
        eclipsefit.read(path, **options)
    error = raised.value
    assert isinstance(error, eclipsefit.Error)
    assert error.file == str(path) and error.line == line and problem in error.problem
    assert str(error) == f'Datei "{path}"' + (f", Zeile {line}" if line else "") + ": " + error.problem
    assert f"eclipsefit: {error}\n" in batch_message(path, *batch)


ENGLISH_REFUSALS = [
    # file text (None: no file), read() options, batch options: the same refusal in English
    (None, {}, []),
    ("2.0;0.3;0.01\n2.1;0.3;0.01\n2.2;x;0.01\n", {}, []),
    ("time,flux\n1,2\n", {"columns": ("time", "mag")}, ["--columns", "time,mag"]),
]


@pytest.mark.parametrize("text,options,batch", ENGLISH_REFUSALS)
def test_refusals_in_english_are_batch_modes(tmp_path, text, options, batch):
    path = tmp_path / "refused.csv"
    if text is not None:
        path.write_bytes(text.encode("cp1252"))
    with pytest.raises(eclipsefit.MeasurementFileError) as raised:
        eclipsefit.read(path, lang="en", **options)
    assert str(raised.value).startswith(f'File "{path}"')
    assert f"eclipsefit: {raised.value}\n" in batch_message(path, "--lang", "en", *batch)
    # The language asked for holds for that call only.
    with pytest.raises(eclipsefit.MeasurementFileError, match="^Datei"):
        eclipsefit.read(path, **options)


def test_columns_by_header_name_are_the_numbered_ones(tmp_path):
    path = tmp_path / "named.csv"
    path.write_text("id,BJD,mag,flux,flux_err\n" + "".join(f"{i},{2.0 + 0.01 * i},9.1,{1 + 0.001 * i},0.002\n"
                                                            for i in range(20)))
    by_number = eclipsefit.read(path, columns=(2, 4, 5))
    for columns in [("bjd", "FLUX", "flux_err"), ("BJD", 4, "flux_err"), [2, "flux", 5]]:
        named = eclipsefit.read(path, columns=columns)
        for a, b in zip(by_number[:3], named[:3]):
            assert np.array_equal(a, b)
    # The message line that names the columns used, with their header names.
    assert any('"flux_err"' in m for m in eclipsefit.read(path, columns=("bjd", "flux", "flux_err"))[3]["messages"])
    two = eclipsefit.read(path, columns=("BJD", "flux"))
    assert two[2] is None and np.array_equal(two[1], by_number[1])


def test_magnitudes_become_the_fluxes_batch_mode_fits(tmp_path):
    """read(magnitudes=True) gives F = 10^(-0.4 m) and sigma_F = 0.4 ln 10 F sigma_m as the program
    computes them: against an independent float64 computation, to a few ulps of a double."""
    path = tmp_path / "mag.csv"
    mags = 12 + 0.01 * np.arange(30)
    path.write_text("".join(f"{0.1 * i},{m:.2f},0.005\n" for i, m in enumerate(mags)))
    _, flux, error, info = eclipsefit.read(path, magnitudes=True)
    expected = 10.0 ** (-0.4 * np.round(mags, 2))
    assert np.allclose(flux.astype(np.float64), expected, rtol=1e-14, atol=0)
    assert np.allclose(error.astype(np.float64), 0.4 * np.log(10) * expected * 0.005, rtol=1e-14, atol=0)
    # Without magnitudes=True the column is read as it stands.
    plain = eclipsefit.read(path)
    assert np.allclose(plain[1].astype(np.float64), np.round(mags, 2), rtol=1e-15, atol=0)


def test_a_file_name_in_latin_1_still_names_its_file(tmp_path):
    name = os.fsencode(tmp_path) + b"/Me\xdfdaten.csv"
    with open(name, "wb") as f:
        f.write(b"2.0;0.3;0.01\n")
    time, _, _, _ = eclipsefit.read(name)
    assert time.shape == (1,)
    os.remove(name)
    with pytest.raises(eclipsefit.MeasurementFileError) as raised:
        eclipsefit.read(name)
    assert "nicht vorhanden" in str(raised.value) and raised.value.line == 0


ARGUMENT_ERRORS = [
    (dict(path=3), TypeError, "path:"),
    (dict(path=""), ValueError, "path:"),
    (dict(path="a\0b"), ValueError, "path:"),
    (dict(columns=(1,)), ValueError, "columns:"),
    (dict(columns=(1, 2, 3, 4)), ValueError, "columns:"),
    (dict(columns="1,2"), TypeError, "columns:"),
    (dict(columns=(0, 2)), ValueError, "columns[0]:"),
    (dict(columns=(1, 2.0)), TypeError, "columns[1]:"),
    (dict(columns=("time", "TIME")), ValueError, "columns:"),
    (dict(columns=("time", "")), ValueError, "columns[1]:"),
    (dict(columns=("time", "2.5")), ValueError, "columns[1]:"),
    (dict(magnitudes="yes"), TypeError, "magnitudes:"),
    (dict(lang="fr"), ValueError, "lang:"),
    (dict(columns=(2, 2)), ValueError, "columns: (2, 2) nennt eine Spalte zweimal"),
    (dict(time="hours"), ValueError, "time: 'hours' ist keines von"),
    (dict(time=1), TypeError, "time:"),
    (dict(window=(3.0, 2.0)), ValueError, "window: (3.0, 2.0): T1 muss kleiner als T2 sein"),
    (dict(window=(2.0,)), ValueError, "window:"),
    (dict(window=(2.0, float("nan"))), ValueError, "window[1]:"),
    (dict(window=2.0), TypeError, "window:"),
    (dict(flux="raw"), ValueError, "flux:"),
    (dict(flux=True), TypeError, "flux:"),
]


@pytest.mark.parametrize("change,error,text", ARGUMENT_ERRORS)
def test_argument_errors_name_the_argument(change, error, text):
    arguments = dict(path=SAMPLE)
    arguments.update(change)
    with pytest.raises(error) as raised:
        eclipsefit.read(**arguments)
    assert str(raised.value).startswith(text.split(" ")[0]) and text in str(raised.value)


def test_reading_and_the_model_write_no_file(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    time, flux, error, info = eclipsefit.read(SAMPLE, window=(2.5, 3.0))
    eclipsefit.model(time, dict(t0=2.75, v=11.24, p=0.72, Rp=0.0707, Fs=0, Fp=0.3926, m=0.025, a=0),
                     ld=(0.4, 0.25), exposure=0.01, derivatives=True)
    assert os.listdir(tmp_path) == []


def test_the_time_systems_are_batch_modes():
    assert all(eclipsefit._eclipsefit.time_system_known(name) for name in eclipsefit.TIME_SYSTEMS)
    assert not eclipsefit._eclipsefit.time_system_known("hours")
    for name in eclipsefit.TIME_SYSTEMS:
        assert eclipsefit.read(SAMPLE, time=name)[3]["time_system"] == name
