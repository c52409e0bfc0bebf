"""The package's own texts: the refusals of its argument checks and of the extension's, in German
(the default) and English. The program's messages (the readers', the evaluation's, batch mode's
option refusals) come from its catalogue instead, through _eclipsefit.say.

Each id maps to (German, English), whole sentences with named {placeholders} the same in both,
filled by say() with str values. The German texts are the package's words as they always were.
"""

import sys

from . import _eclipsefit

LANGUAGES = ("de", "en")

TEXTS = {
    # Numbers and integers
    "real.wrong_type": ("{name}: eine Zahl erwartet, nicht {type}",
                        "{name}: a number expected, not {type}"),
    "real.not_exact": ("{name}: {value} ist als Zahl nicht genau darstellbar",
                       "{name}: {value} cannot be represented exactly as a number"),
    "real.not_finite": ("{name}: {value} ist nicht endlich",
                        "{name}: {value} is not finite"),
    "real.not_a_number": ("{name}: {value} ist keine Zahl",
                          "{name}: {value} is not a number"),
    "real.too_large": ("{name}: {value} ist dem Betrag nach größer als {largest}, die größte Zahl, "
                       "die die Ausgaben schreiben können",
                       "{name}: {value} is larger in magnitude than {largest}, the largest number "
                       "the outputs can write"),
    "real.too_small": ("{name}: {value} ist dem Betrag nach kleiner als {smallest}, aber nicht 0; so "
                       "kleine Zahlen können die Ausgaben nicht schreiben",
                       "{name}: {value} is smaller in magnitude than {smallest}, but not 0; the "
                       "outputs cannot write numbers that small"),
    "integer.wrong_type": ("{name}: eine ganze Zahl erwartet, nicht {type}",
                           "{name}: a whole number expected, not {type}"),
    "integer.below_one": ("{name}: {count} ist kleiner als 1",
                          "{name}: {count} is less than 1"),
    "integer.above": ("{name}: {count} ist größer als {largest}",
                      "{name}: {count} is greater than {largest}"),
    "integer.too_large": ("{name}: {count} ist zu groß",
                          "{name}: {count} is too large"),
    "flag.wrong_type": ("{name}: True oder False erwartet, nicht {type}",
                        "{name}: True or False expected, not {type}"),
    # Arrays
    "times.wrong_type": ("t: ein Feld von Zeiten erwartet, nicht {type}",
                         "t: an array of times expected, not {type}"),
    "points.wrong_type": ("{name}: ein Feld von Zahlen erwartet, nicht {type}",
                          "{name}: an array of numbers expected, not {type}"),
    "points.not_real": ("{name}: reelle Zahlen erwartet, nicht dtype {dtype}",
                        "{name}: real numbers expected, not dtype {dtype}"),
    "points.not_one_dimensional": ("{name}: Form {shape}, erwartet eindimensional (N,)",
                                   "{name}: shape {shape}, expected one-dimensional (N,)"),
    "points.length": ("{name}: Form {shape}, erwartet ({length},) wie time",
                      "{name}: shape {shape}, expected ({length},) like time"),
    # model(): params, ld, exposure, supersample
    "params.unknown": ("params: unbekannter Parameter {value} (erlaubt: {allowed})",
                       "params: unknown parameter {value} (allowed: {allowed})"),
    "params.missing": ("params: es fehlt {names}",
                       "params: {names} missing"),
    "params.wrong_type": ("params: ein dict mit t0, v, p, Rp, Fs, Fp, m, a oder acht Zahlen erwartet",
                          "params: a dict with t0, v, p, Rp, Fs, Fp, m, a or eight numbers expected"),
    "params.wrong_type_named": ("params: ein dict mit t0, v, p, Rp, Fs, Fp, m, a oder acht Zahlen erwartet, "
                                "nicht {type}",
                                "params: a dict with t0, v, p, Rp, Fs, Fp, m, a or eight numbers expected, "
                                "not {type}"),
    "params.shape": ("params: Form {shape}, erwartet (8,)",
                     "params: shape {shape}, expected (8,)"),
    "params.count": ("params: {count} Werte, erwartet 8 ({names})",
                     "params: {count} values, expected 8 ({names})"),
    "ld.wrong_type": ("ld: zwei Zahlen (u1, u2) erwartet",
                      "ld: two numbers (u1, u2) expected"),
    "ld.wrong_type_named": ("ld: zwei Zahlen (u1, u2) erwartet, nicht {type}",
                            "ld: two numbers (u1, u2) expected, not {type}"),
    "ld.count": ("ld: {count} Werte, erwartet zwei (u1, u2)",
                 "ld: {count} values, expected two (u1, u2)"),
    "ld.text_form": ("ld: {value} hat nicht die Form u1,u2 (zum Beispiel \"0.4,0.25\")",
                     "ld: {value} is not of the form u1,u2 (for example \"0.4,0.25\")"),
    "ld.negative": ("ld: ({u1}, {u2}) ergibt auf einem Teil der Scheibe eine negative Helligkeit",
                    "ld: ({u1}, {u2}) gives a negative brightness on part of the disk"),
    "exposure.not_positive": ("exposure: {value} ist nicht größer als 0",
                              "exposure: {value} is not greater than 0"),
    "supersample.without_exposure": ("supersample: wirkt nur zusammen mit exposure",
                                     "supersample: takes effect only together with exposure"),
    "supersample.even": ("supersample: {count} ist gerade",
                         "supersample: {count} is even"),
    # read(): path, columns, time, window, flux, lang
    "path.wrong_type": ("path: ein Dateiname (str, bytes, os.PathLike) erwartet, nicht {type}",
                        "path: a file name (str, bytes, os.PathLike) expected, not {type}"),
    "path.empty": ("path: leerer Dateiname",
                   "path: empty file name"),
    "path.null": ("path: Dateiname enthält ein Nullzeichen",
                  "path: file name contains a null character"),
    "columns.wrong_type": ("columns: (Zeit, Fluss) oder (Zeit, Fluss, Fehler) als ganze Zahlen ab 1 oder Namen "
                           "der Kopfzeile erwartet",
                           "columns: (time, flux) or (time, flux, error) expected as whole numbers from 1 or "
                           "names of the header line"),
    "columns.wrong_type_named": ("columns: (Zeit, Fluss) oder (Zeit, Fluss, Fehler) erwartet, nicht {type}",
                                 "columns: (time, flux) or (time, flux, error) expected, not {type}"),
    "columns.count": ("columns: {count} Spalten, erwartet (Zeit, Fluss) oder (Zeit, Fluss, Fehler)",
                      "columns: {count} columns, expected (time, flux) or (time, flux, error)"),
    "columns.no_name": ("{name}: {value} ist kein Spaltenname",
                        "{name}: {value} is no column name"),
    "columns.number_as_name": ("{name}: {value}: Spalten als ganze Zahlen ab 1 oder als Namen",
                               "{name}: {value}: columns as whole numbers from 1 or as names"),
    "columns.element_type": ("{name}: eine ganze Zahl oder ein Name erwartet, nicht {type}",
                             "{name}: a whole number or a name expected, not {type}"),
    "columns.range": ("{name}: {number}: Spalten werden ab 1 gezählt (höchstens 9999)",
                      "{name}: {number}: columns are counted from 1 (at most 9999)"),
    "columns.twice": ("columns: {columns} nennt eine Spalte zweimal",
                      "columns: {columns} names a column twice"),
    "system.wrong_type": ("{name}: ein Zeitsystem als str erwartet, nicht {type}",
                          "{name}: a time system expected as str, not {type}"),
    "system.unknown": ("{name}: {value} ist keines von {known}",
                       "{name}: {value} is none of {known}"),
    "system.lost": ("time: das Zeitsystem dieser Zeiten ist nach einer Rechnung an Ort und Stelle "
                    "nicht mehr bekannt; time_system angeben",
                    "time: the time system of these times is no longer known after an in-place "
                    "computation; give time_system"),
    "system.not_the_files": ("time_system: {value}, aber die Zeiten sind aus einer Datei in {own}",
                             "time_system: {value}, but the times are from a file in {own}"),
    "window.wrong_type": ("window: zwei Zeiten (T1, T2) erwartet",
                          "window: two times (T1, T2) expected"),
    "window.wrong_type_named": ("window: zwei Zeiten (T1, T2) erwartet, nicht {type}",
                                "window: two times (T1, T2) expected, not {type}"),
    "window.count": ("window: {count} Werte, erwartet zwei (T1, T2)",
                     "window: {count} values, expected two (T1, T2)"),
    "window.order": ("window: ({t1}, {t2}): T1 muss kleiner als T2 sein",
                     "window: ({t1}, {t2}): T1 must be less than T2"),
    "flux.wrong_type": ("flux: 'pdcsap' oder 'sap' erwartet, nicht {type}",
                        "flux: 'pdcsap' or 'sap' expected, not {type}"),
    "flux.unknown": ("flux: {value} ist weder 'pdcsap' noch 'sap'",
                     "flux: {value} is neither 'pdcsap' nor 'sap'"),
    "lang.wrong_type": ("lang: \"de\" oder \"en\" erwartet, nicht {type}",
                        "lang: \"de\" or \"en\" expected, not {type}"),
    "lang.unknown": ("lang: {value} ist weder 'de' noch 'en'",
                     "lang: {value} is neither 'de' nor 'en'"),
    "lang.environment_unknown": ("lang: ECLIPSEFIT_LANG={value} ist keine der Sprachen de, en",
                                 "lang: ECLIPSEFIT_LANG={value} is none of the languages de, en"),
    # fit() and timings(): options
    "option.unknown": ("{name}: unbekannte Option (erlaubt: {allowed})",
                       "{name}: unknown option (allowed: {allowed})"),
    "option.given_twice": ("{name}: {parameter} ist schon gegeben",
                           "{name}: {parameter} is given already"),
    "kind.wrong_type": ("kind: eine Art als str erwartet, nicht {type}",
                        "kind: a kind expected as str, not {type}"),
    "kind.unknown": ("kind: {value} ist keine der Arten {known}",
                     "kind: {value} is none of the kinds {known}"),
    "starts.wrong_type": ("starts: \"auto\" oder \"builtin\" erwartet, nicht {type}",
                          "starts: \"auto\" or \"builtin\" expected, not {type}"),
    "fix.wrong_type": ("fix: Parameternamen erwartet (\"v,rp\" oder eine Liste), nicht {type}",
                       "fix: parameter names expected (\"v,rp\" or a list), not {type}"),
    "fix.unknown": ("fix: {value} ist kein Parameter (erlaubt: {allowed})",
                    "fix: {value} is not a parameter (allowed: {allowed})"),
    "count.range": ("count: {count} liegt nicht zwischen 1 und 1000",
                    "count: {count} is not between 1 and 1000"),
    "factor.zero": ("factor: {value} ist 0",
                    "factor: {value} is 0"),
    "method.wrong_type": ("method: ein Verfahren als str erwartet, nicht {type}",
                          "method: a method expected as str, not {type}"),
    "method.unknown": ("method: {value} ist keines der Verfahren {known}",
                       "method: {value} is none of the methods {known}"),
    "noise.wrong_type": ("noise: ein Rauschmodell als str erwartet, nicht {type}",
                         "noise: a noise model expected as str, not {type}"),
    "noise.unknown": ("noise: {value} ist keines der Rauschmodelle {known}",
                      "noise: {value} is none of the noise models {known}"),
    "noise.only_posterior": ("noise: wirkt nur mit method=\"posterior\"",
                             "noise: takes effect only with method=\"posterior\""),
    "prior.wrong_type": ("prior: ein Text NAME=MITTEL±SIGMA oder NAME=VON..BIS oder eine Folge davon erwartet, "
                         "nicht {type}",
                         "prior: a text NAME=MEAN±SIGMA or NAME=LOW..HIGH or a sequence of them expected, "
                         "not {type}"),
    "prior.item_wrong_type": ("{name}: ein Text NAME=MITTEL±SIGMA oder NAME=VON..BIS erwartet",
                              "{name}: a text NAME=MEAN±SIGMA or NAME=LOW..HIGH expected"),
    "seed.range": ("seed: {seed} liegt nicht zwischen 0 und 18446744073709551615",
                   "seed: {seed} is not between 0 and 18446744073709551615"),
    "ephemeris.missing": ("ephemeris: (T0, P) fehlt",
                          "ephemeris: (T0, P) missing"),
    "ephemeris.form": ("ephemeris: zwei Zahlen (T0, P) erwartet",
                       "ephemeris: two numbers (T0, P) expected"),
    "ephemeris.period": ("ephemeris: Periode {value} ist nicht größer als 0",
                         "ephemeris: period {value} is not greater than 0"),
    "secondary_phase.range": ("secondary_phase: liegt nicht zwischen 0 und 1",
                              "secondary_phase: is not between 0 and 1"),
    "epoch_window.range": ("epoch_window: liegt nicht über 0 und bis 1000",
                           "epoch_window: is not above 0 and at most 1000"),
    # The extension's own checks (python/src): arrays the package builds, values that turn out
    # unusable only in the program's units.
    "array.not_one_dimensional": ("{name}: eindimensionales Feld erwartet",
                                  "{name}: one-dimensional array expected"),
    "array.count": ("{name}: {count} Werte erwartet",
                    "{name}: {count} values expected"),
    "array.too_many_times": ("t: mehr als {count} Zeiten",
                             "t: more than {count} times"),
    "array.too_many_points": ("time: mehr als {count} Punkte",
                              "time: more than {count} points"),
    "array.unequal_lengths": ("time, flux, error: ungleich lang",
                              "time, flux, error: of unequal lengths"),
    "columns.too_many_names": ("columns: höchstens 3 Namen",
                               "columns: at most 3 names"),
    "code.language": ("lang: {value}",
                      "lang: {value}"),
    "code.time_system": ("{name}: unbekanntes Zeitsystem",
                         "{name}: unknown time system"),
    "code.kind": ("kind: unbekannte Art",
                  "kind: unknown kind"),
    "code.method": ("method: unbekanntes Verfahren",
                    "method: unknown method"),
    "time.not_finite_in_hours": ("{name}: in Stunden nicht endlich",
                                 "{name}: not finite in hours"),
    "error.not_usable": ("{name}: ist nach der Vergrößerung null oder nicht endlich",
                         "{name}: is zero or not finite after the magnification"),
    "ephemeris.not_usable": ("ephemeris, secondary_phase, epoch_window: nicht verwendbar",
                             "ephemeris, secondary_phase, epoch_window: not usable"),
}


def environment_language():
    """The language ECLIPSEFIT_LANG names, read as the program reads it: "de" when it is unset or
    empty, None when it names a language the program does not know."""
    return _eclipsefit.environment_language()


# The public functions with a lang argument, by their code: how to find a running call's lang in
# its frame's names. The package's refusals are raised deep inside such a call (and inside the
# extension it calls), which are not handed the language: they find it up the stack.
_speakers = {}


def speaks(function, lang_of):
    """Registers function (read, fit): lang_of(frame names) gives the lang of a running call."""
    _speakers[function.__code__] = lang_of


def call_language():
    """The lang of the innermost running call of a registered function in this thread, as given;
    None outside one."""
    frame = sys._getframe(1)
    while frame is not None:
        lang_of = _speakers.get(frame.f_code)
        if lang_of is not None:
            return lang_of(frame.f_locals)
        frame = frame.f_back
    return None


def language(lang=None):
    """The language of a text: lang when it names one, else the running call's lang when that does,
    else ECLIPSEFIT_LANG's, else German."""
    for code in (lang, call_language()):
        if isinstance(code, str) and code in LANGUAGES:
            return code
    return environment_language() or "de"


def say(id, lang=None, **values):
    """The text of id in language(lang), its placeholders filled with the values (each as str)."""
    german, english = TEXTS[id]
    return (english if language(lang) == "en" else german).format(**{k: str(v) for k, v in values.items()})
