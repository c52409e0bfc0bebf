"""The package's own texts (eclipsefit/_texts.py): every id in German and English with the same
placeholders, English without a German word (the word list of the C++ tests,
tests/support/german_words.h, read from there), every text the package and its extension raise
taken from the table, and a table of bad calls: in English with lang="en" (or ECLIPSEFIT_LANG=en
for the functions without lang), naming the argument; in German, byte for byte the package's
words, with lang="de" and by default."""

import os
import sys
import re
import string
from pathlib import Path

import numpy as np
import pytest

import eclipsefit
from eclipsefit import _texts

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))
from german_word_list import german_in as german_words_in, german_words  # noqa: E402

SAMPLE = os.path.join(os.environ["ECLIPSEFIT_DATA_DIR"], "messdaten_2014-04-21.csv")


WORDS = german_words()


def german_in(text):
    return german_words_in(text, WORDS)


def placeholders(text):
    fields = []
    for _, field, spec, conversion in string.Formatter().parse(text):
        if field is not None:
            # Named fields only, filled as they are: no positional field, format or conversion.
            assert field.isidentifier() and not spec and conversion is None, (text, field)
            fields.append(field)
    return sorted(fields)


def test_the_word_list_is_read():
    assert {"nicht", "zeit", "fluss"} <= WORDS and "fits" not in WORDS and len(WORDS) > 100
    assert german_in("t: eindimensionales Feld erwartet, nicht größer") == ["nicht", "größer"]
    assert german_in("t: one-dimensional array expected, not larger") == []


@pytest.mark.parametrize("id", sorted(_texts.TEXTS))
def test_every_id_has_both_languages_with_the_same_placeholders(id):
    entry = _texts.TEXTS[id]
    assert isinstance(entry, tuple) and len(entry) == len(_texts.LANGUAGES) == 2
    german, english = entry
    assert isinstance(german, str) and isinstance(english, str) and german and english
    assert placeholders(german) == placeholders(english)
    assert german_in(english) == [], english
    # Each names its argument first, the same in both languages.
    assert german.split(":")[0] == english.split(":")[0]


SOURCES = sorted((ROOT / "python" / "eclipsefit").glob("*.py")) + sorted((ROOT / "python" / "src").glob("*.cpp"))


def test_every_text_raised_comes_from_the_table():
    used = set()
    for path in SOURCES:
        text = path.read_text(encoding="utf-8")
        used |= set(re.findall(r'\b(?:_say|ModuleText)\(\s*"([\w.]+)"', text))
        if path.suffix == ".py":
            # No exception raised with words of its own in a literal: only an argument's name
            # before the program's text (its catalogue's, or a problem it words) is written here.
            for literal in re.findall(r'raise \w+\(\s*f?"((?:[^"\\]|\\.)*)"', text):
                assert re.fullmatch(r"\{?\w+\}?: (\{\w+\})?", literal), (path, literal)
        else:
            assert not re.findall(r'(?:value|type)_error\(\s*(?:std::string\()?"', text), path
    assert used - set(_texts.TEXTS) == set()
    assert set(_texts.TEXTS) - used == set(), "ids no code raises"


T = np.linspace(2.0, 3.5, 60)
P = dict(t0=2.75, v=11.24, p=0.72, Rp=0.0707, Fs=0.0, Fp=0.3926, m=0.025, a=0.0)
FLUX = eclipsefit.model(T, P)
ERROR = np.full(T.shape, 0.001)
POINTS = (T, FLUX, ERROR)
SYSTEMS = "h, min, s, d, jd, mjd, rjd, btjd, bkjd, ut"
LARGEST, SMALLEST = repr(np.finfo(np.float64).max), repr(np.finfo(np.float64).tiny)
FIT_OPTIONS = ", ".join(eclipsefit.PARAMETER_NAMES + eclipsefit._OPTIONS)
TIMINGS_OPTIONS = ("kind, secondary, secondary_phase, epoch_window, shared_shape, count, method, seed, threads, "
                   "time_system")
HUGE = (np.array([0, np.longdouble("1e4931")], dtype=np.longdouble), np.array([1.0, 1.0]), np.array([0.1, 0.1]))

# (function, arguments, options, exception, German text as the package has always said it, English)
BAD_CALLS = [
    ("model", ("abc", P), {}, TypeError,
     "t: ein Feld von Zeiten erwartet, nicht str", "t: an array of times expected, not str"),
    ("model", (np.zeros((2, 3)), P), {}, ValueError,
     "t: Form (2, 3), erwartet eindimensional (N,)", "t: shape (2, 3), expected one-dimensional (N,)"),
    ("model", (T.astype(complex), P), {}, TypeError,
     "t: reelle Zahlen erwartet, nicht dtype complex128", "t: real numbers expected, not dtype complex128"),
    ("model", (T, dict(P, x=1.0)), {}, ValueError,
     "params: unbekannter Parameter 'x' (erlaubt: t0, v, p, Rp, Fs, Fp, m, a)",
     "params: unknown parameter 'x' (allowed: t0, v, p, Rp, Fs, Fp, m, a)"),
    ("model", (T, {k: P[k] for k in ("t0", "v", "p", "Rp", "Fs", "Fp")}), {}, ValueError,
     "params: es fehlt m, a", "params: m, a missing"),
    ("model", (T, [1.0] * 7), {}, ValueError,
     "params: 7 Werte, erwartet 8 (t0, v, p, Rp, Fs, Fp, m, a)",
     "params: 7 values, expected 8 (t0, v, p, Rp, Fs, Fp, m, a)"),
    ("model", (T, np.zeros((2, 4))), {}, ValueError, "params: Form (2, 4), erwartet (8,)",
     "params: shape (2, 4), expected (8,)"),
    ("model", (T, "t0=2"), {}, TypeError,
     "params: ein dict mit t0, v, p, Rp, Fs, Fp, m, a oder acht Zahlen erwartet",
     "params: a dict with t0, v, p, Rp, Fs, Fp, m, a or eight numbers expected"),
    ("model", (T, dict(P, v=float("inf"))), {}, ValueError,
     "params['v']: inf ist nicht endlich", "params['v']: inf is not finite"),
    ("model", (T, dict(P, v="11")), {}, TypeError,
     "params['v']: eine Zahl erwartet, nicht str", "params['v']: a number expected, not str"),
    ("model", (T, P), dict(ld=(0.4,)), ValueError,
     "ld: 1 Werte, erwartet zwei (u1, u2)", "ld: 1 values, expected two (u1, u2)"),
    ("model", (T, P), dict(ld=(2.0, 0.0)), ValueError,
     "ld: (2.0, 0.0) ergibt auf einem Teil der Scheibe eine negative Helligkeit",
     "ld: (2.0, 0.0) gives a negative brightness on part of the disk"),
    ("model", (T, P), dict(exposure=-1.0), ValueError,
     "exposure: -1.0 ist nicht größer als 0", "exposure: -1.0 is not greater than 0"),
    ("model", (T, P), dict(supersample=3), ValueError,
     "supersample: wirkt nur zusammen mit exposure", "supersample: takes effect only together with exposure"),
    ("model", (T, P), dict(exposure=0.01, supersample=4), ValueError,
     "supersample: 4 ist gerade", "supersample: 4 is even"),
    ("model", (T, P), dict(exposure=0.01, supersample=1003), ValueError,
     "supersample: 1003 ist größer als 1001", "supersample: 1003 is greater than 1001"),
    ("model", (T, P), dict(exposure=0.01, supersample=-1), ValueError,
     "supersample: -1 ist kleiner als 1", "supersample: -1 is less than 1"),
    ("model", (T, P), dict(exposure=0.01, supersample=2.0), TypeError,
     "supersample: eine ganze Zahl erwartet, nicht float", "supersample: a whole number expected, not float"),
    ("model", (T, P), dict(derivatives="yes"), TypeError,
     "derivatives: True oder False erwartet, nicht str", "derivatives: True or False expected, not str"),
    ("read", (3,), {}, TypeError,
     "path: ein Dateiname (str, bytes, os.PathLike) erwartet, nicht int",
     "path: a file name (str, bytes, os.PathLike) expected, not int"),
    ("read", ("",), {}, ValueError, "path: leerer Dateiname", "path: empty file name"),
    ("read", ("a\0b",), {}, ValueError, "path: Dateiname enthält ein Nullzeichen",
     "path: file name contains a null character"),
    ("read", (SAMPLE,), dict(columns=(2, 2)), ValueError,
     "columns: (2, 2) nennt eine Spalte zweimal", "columns: (2, 2) names a column twice"),
    ("read", (SAMPLE,), dict(columns=(0, 2)), ValueError,
     "columns[0]: 0: Spalten werden ab 1 gezählt (höchstens 9999)",
     "columns[0]: 0: columns are counted from 1 (at most 9999)"),
    ("read", (SAMPLE,), dict(columns=(1,)), ValueError,
     "columns: 1 Spalten, erwartet (Zeit, Fluss) oder (Zeit, Fluss, Fehler)",
     "columns: 1 columns, expected (time, flux) or (time, flux, error)"),
    ("read", (SAMPLE,), dict(columns=(1, 2.0)), TypeError,
     "columns[1]: eine ganze Zahl oder ein Name erwartet, nicht float",
     "columns[1]: a whole number or a name expected, not float"),
    ("read", (SAMPLE,), dict(columns=("time", "2.5")), ValueError,
     "columns[1]: '2.5': Spalten als ganze Zahlen ab 1 oder als Namen",
     "columns[1]: '2.5': columns as whole numbers from 1 or as names"),
    ("read", (SAMPLE,), dict(time="hours"), ValueError,
     f"time: 'hours' ist keines von {SYSTEMS}", f"time: 'hours' is none of {SYSTEMS}"),
    ("read", (SAMPLE,), dict(window=(3.0, 2.0)), ValueError,
     "window: (3.0, 2.0): T1 muss kleiner als T2 sein", "window: (3.0, 2.0): T1 must be less than T2"),
    ("read", (SAMPLE,), dict(window=2.0), TypeError,
     "window: zwei Zeiten (T1, T2) erwartet, nicht float", "window: two times (T1, T2) expected, not float"),
    ("read", (SAMPLE,), dict(flux="raw"), ValueError,
     "flux: 'raw' ist weder 'pdcsap' noch 'sap'", "flux: 'raw' is neither 'pdcsap' nor 'sap'"),
    ("read", (SAMPLE,), dict(magnitudes="yes"), TypeError,
     "magnitudes: True oder False erwartet, nicht str", "magnitudes: True or False expected, not str"),
    ("fit", POINTS, dict(colour=1), TypeError,
     f"colour: unbekannte Option (erlaubt: {FIT_OPTIONS})", f"colour: unknown option (allowed: {FIT_OPTIONS})"),
    ("fit", POINTS, dict(rp=0.07, Rp=0.07), TypeError, "Rp: Rp ist schon gegeben", "Rp: Rp is given already"),
    ("fit", (T, FLUX[:10], ERROR), {}, ValueError,
     "flux: Form (10,), erwartet (60,) wie time", "flux: shape (10,), expected (60,) like time"),
    ("fit", (T, None), {}, TypeError,
     "flux: ein Feld von Zahlen erwartet, nicht NoneType", "flux: an array of numbers expected, not NoneType"),
    ("fit", (T, FLUX, np.where(T > 3, np.nan, ERROR)), {}, ValueError,
     "error[40]: nan ist nicht endlich", "error[40]: nan is not finite"),
    ("fit", POINTS, dict(count="5"), TypeError,
     "count: eine ganze Zahl erwartet, nicht str", "count: a whole number expected, not str"),
    ("fit", POINTS, dict(count=True), TypeError,
     "count: eine ganze Zahl erwartet, nicht bool", "count: a whole number expected, not bool"),
    ("fit", POINTS, dict(count=2**40), ValueError,
     "count: 1099511627776 liegt nicht zwischen 1 und 1000", "count: 1099511627776 is not between 1 and 1000"),
    ("fit", POINTS, dict(method="bootstrap"), ValueError,
     "method: 'bootstrap' ist keines der Verfahren mc, ar, permutation, posterior",
     "method: 'bootstrap' is none of the methods mc, ar, permutation, posterior"),
    ("fit", POINTS, dict(method=1), TypeError,
     "method: ein Verfahren als str erwartet, nicht int", "method: a method expected as str, not int"),
    ("fit", POINTS, dict(fix="v,q"), ValueError,
     "fix: 'q' ist kein Parameter (erlaubt: t0, v, p, Rp, Fs, Fp, m, a)",
     "fix: 'q' is not a parameter (allowed: t0, v, p, Rp, Fs, Fp, m, a)"),
    ("fit", POINTS, dict(fix=3), TypeError,
     "fix: Parameternamen erwartet (\"v,rp\" oder eine Liste), nicht int",
     "fix: parameter names expected (\"v,rp\" or a list), not int"),
    ("fit", POINTS, dict(seed=-1), ValueError,
     "seed: -1 liegt nicht zwischen 0 und 18446744073709551615",
     "seed: -1 is not between 0 and 18446744073709551615"),
    ("fit", POINTS, dict(threads=0), ValueError, "threads: 0 ist kleiner als 1", "threads: 0 is less than 1"),
    ("fit", POINTS, dict(threads=2**31), ValueError,
     "threads: 2147483648 ist zu groß", "threads: 2147483648 is too large"),
    ("fit", POINTS, dict(factor=0), ValueError, "factor: 0 ist 0", "factor: 0 is 0"),
    ("fit", POINTS, dict(ld="0.4"), ValueError,
     "ld: '0.4' hat nicht die Form u1,u2 (zum Beispiel \"0.4,0.25\")",
     "ld: '0.4' is not of the form u1,u2 (for example \"0.4,0.25\")"),
    ("fit", POINTS, dict(Rp="abc"), ValueError, "Rp: 'abc' ist keine Zahl", "Rp: 'abc' is not a number"),
    ("fit", POINTS, dict(Rp="1e400"), ValueError,
     f"Rp: '1e400' ist dem Betrag nach größer als {LARGEST}, die größte Zahl, die die Ausgaben schreiben können",
     f"Rp: '1e400' is larger in magnitude than {LARGEST}, the largest number the outputs can write"),
    ("fit", POINTS, dict(Rp="1e-400"), ValueError,
     f"Rp: '1e-400' ist dem Betrag nach kleiner als {SMALLEST}, aber nicht 0; so kleine Zahlen können die "
     "Ausgaben nicht schreiben",
     f"Rp: '1e-400' is smaller in magnitude than {SMALLEST}, but not 0; the outputs cannot write numbers that small"),
    ("fit", POINTS, dict(time_system="hours"), ValueError,
     f"time_system: 'hours' ist keines von {SYSTEMS}", f"time_system: 'hours' is none of {SYSTEMS}"),
    ("fit", POINTS, dict(kind=3), TypeError,
     "kind: eine Art als str erwartet, nicht int", "kind: a kind expected as str, not int"),
    ("fit", POINTS, dict(starts=3), TypeError,
     "starts: \"auto\" oder \"builtin\" erwartet, nicht int", "starts: \"auto\" or \"builtin\" expected, not int"),
    ("fit", POINTS, dict(vary_slope="n"), TypeError,
     "vary_slope: True oder False erwartet, nicht str", "vary_slope: True or False expected, not str"),
    ("fit", POINTS, dict(supersample=3), ValueError,
     "supersample: wirkt nur zusammen mit exposure", "supersample: takes effect only together with exposure"),
    ("fit", POINTS, dict(lang=3), TypeError,
     "lang: \"de\" oder \"en\" erwartet, nicht int", "lang: \"de\" or \"en\" expected, not int"),
    # The extension's own checks, of values usable only in the program's units.
    ("fit", (T, FLUX, np.where(T > 3, 0.0, ERROR)), {}, ValueError,
     "error[40]: ist nach der Vergrößerung null oder nicht endlich",
     "error[40]: is zero or not finite after the magnification"),
    ("fit", HUGE, dict(time_system="d"), ValueError,
     "time[1]: in Stunden nicht endlich", "time[1]: not finite in hours"),
    ("timings", POINTS, {}, TypeError, "ephemeris: (T0, P) fehlt", "ephemeris: (T0, P) missing"),
    ("timings", POINTS, dict(ephemeris=(1.0,)), ValueError,
     "ephemeris: zwei Zahlen (T0, P) erwartet", "ephemeris: two numbers (T0, P) expected"),
    ("timings", POINTS, dict(ephemeris=(2.75, -1.0)), ValueError,
     "ephemeris: Periode -1.0 ist nicht größer als 0", "ephemeris: period -1.0 is not greater than 0"),
    ("timings", POINTS, dict(ephemeris=(2.75, 1.0), kind="planet"), ValueError,
     "kind: 'planet' ist keine der Arten eclipse, transit, occultation, mutual",
     "kind: 'planet' is none of the kinds eclipse, transit, occultation, mutual"),
    ("timings", POINTS, dict(ephemeris=(2.75, 1.0), colour=1), TypeError,
     f"colour: unbekannte Option (erlaubt: {TIMINGS_OPTIONS})", f"colour: unknown option (allowed: {TIMINGS_OPTIONS})"),
    ("timings", POINTS, dict(ephemeris=(2.75, 1.0), secondary_phase=1.5), ValueError,
     "secondary_phase: liegt nicht zwischen 0 und 1", "secondary_phase: is not between 0 and 1"),
    ("timings", POINTS, dict(ephemeris=(2.75, 1.0), epoch_window=0), ValueError,
     "epoch_window: liegt nicht über 0 und bis 1000", "epoch_window: is not above 0 and at most 1000"),
    ("timings", POINTS, dict(ephemeris=(2.75, 1.0), count=0), ValueError,
     "count: 0 liegt nicht zwischen 1 und 1000", "count: 0 is not between 1 and 1000"),
]
CASES = [pytest.param(*case, id=f"{case[0]}: {case[4]}") for case in BAD_CALLS]
WITH_LANG = ("read", "fit")


def refusal(function, arguments, options, exception):
    with pytest.raises(exception) as raised:
        getattr(eclipsefit, function)(*arguments, **options)
    return str(raised.value)


@pytest.mark.parametrize("function,arguments,options,exception,german,english", CASES)
def test_bad_calls_in_english(monkeypatch, function, arguments, options, exception, german, english):
    monkeypatch.delenv("ECLIPSEFIT_LANG", raising=False)
    if function in WITH_LANG and "lang" not in options:
        text = refusal(function, arguments, dict(options, lang="en"), exception)
    else:
        monkeypatch.setenv("ECLIPSEFIT_LANG", "en")
        text = refusal(function, arguments, options, exception)
    assert text == english
    assert german_in(text) == []
    assert text.split(":")[0] == german.split(":")[0]  # the argument's name first


@pytest.mark.parametrize("function,arguments,options,exception,german,english", CASES)
def test_bad_calls_in_german_by_default_and_with_de(monkeypatch, function, arguments, options, exception, german,
                                                     english):
    monkeypatch.delenv("ECLIPSEFIT_LANG", raising=False)
    assert refusal(function, arguments, options, exception) == german
    monkeypatch.setenv("ECLIPSEFIT_LANG", "")  # empty: German, as the program reads it
    assert refusal(function, arguments, options, exception) == german
    if function in WITH_LANG and "lang" not in options:
        monkeypatch.setenv("ECLIPSEFIT_LANG", "en")  # the call's lang wins, as --lang does
        assert refusal(function, arguments, dict(options, lang="de"), exception) == german


def test_without_lang_the_environment_chooses_as_for_the_program(monkeypatch):
    # Without lang the functions with one speak ECLIPSEFIT_LANG's language, their own words and
    # the program's alike.
    monkeypatch.setenv("ECLIPSEFIT_LANG", "en")
    assert refusal("read", (SAMPLE,), dict(flux="raw"), ValueError) == "flux: 'raw' is neither 'pdcsap' nor 'sap'"
    with pytest.raises(eclipsefit.MeasurementFileError) as raised:
        eclipsefit.read("no such file.csv")
    assert str(raised.value).startswith("File ")
    # An unknown language in the environment is refused, in German, as the program refuses it.
    monkeypatch.setenv("ECLIPSEFIT_LANG", "fr")
    assert refusal("fit", POINTS, {}, ValueError) == "lang: ECLIPSEFIT_LANG=fr ist keine der Sprachen de, en"
    assert refusal("model", ("abc", P), {}, TypeError) == "t: ein Feld von Zeiten erwartet, nicht str"
    assert refusal("fit", POINTS, dict(count="5", lang="en"), TypeError) == "count: a whole number expected, not str"


def test_the_language_asked_for_holds_for_that_call_only(monkeypatch):
    monkeypatch.delenv("ECLIPSEFIT_LANG", raising=False)
    assert refusal("fit", POINTS, dict(seed=-1, lang="en"), ValueError).endswith("is not between 0 and "
                                                                                 "18446744073709551615")
    assert refusal("fit", POINTS, dict(seed=-1), ValueError).endswith("liegt nicht zwischen 0 und "
                                                                      "18446744073709551615")
    assert refusal("model", ("abc", P), {}, TypeError) == "t: ein Feld von Zeiten erwartet, nicht str"
    # read's lang by position, as its signature allows.
    assert refusal("read", (SAMPLE, None, None, None, "raw", False, "en"), {}, ValueError) == \
        "flux: 'raw' is neither 'pdcsap' nor 'sap'"
    # An unknown lang gets the German refusal of the language, as batch mode's --lang.
    assert refusal("fit", POINTS, dict(lang="fr"), ValueError) == "lang: 'fr' ist weder 'de' noch 'en'"


def test_the_extensions_checks_speak_the_environments_language(monkeypatch):
    # The extension's functions called directly (the package builds their arrays): no call's lang.
    wrong = np.zeros(3, dtype=np.longdouble)
    monkeypatch.delenv("ECLIPSEFIT_LANG", raising=False)
    with pytest.raises(ValueError, match=r"^ld: 2 Werte erwartet$"):
        eclipsefit._eclipsefit.negative_profile(wrong)
    monkeypatch.setenv("ECLIPSEFIT_LANG", "en")
    with pytest.raises(ValueError, match=r"^ld: 2 values expected$"):
        eclipsefit._eclipsefit.negative_profile(wrong)
    assert eclipsefit._eclipsefit.environment_language() == "en"
    monkeypatch.setenv("ECLIPSEFIT_LANG", "EN")  # codes are exact, as the program reads them
    assert eclipsefit._eclipsefit.environment_language() is None
