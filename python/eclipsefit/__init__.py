"""eclipsefit from Python: the program's eclipse model, its measurement readers and its fits.

The model is the program's own, in its long double arithmetic: model() gives the values the fitter
computes, converted to float64 once at the end, and the derivative columns it uses. read() is the
program's reader for its own ";" files, column files and TESS/Kepler FITS light curves, with the
options of batch mode (--columns, --time, --window, --flux, --magnitudes) under the same names.
A file the program refuses raises MeasurementFileError with the program's message.
fit() is batch mode's evaluation of one file for points handed over: the same inputs under the
same names (start values found from the data unless given, the event kinds), the same numbers,
the result shaped like batch mode's JSON line. lang="en" gives the program's messages in English.

Nothing here writes a file. The arguments are checked here, and every error names its argument;
the extension _eclipsefit only converts and computes, without the GIL.

    >>> import numpy as np, eclipsefit
    >>> t = np.linspace(2.0, 3.5, 100)
    >>> flux = eclipsefit.model(t, dict(t0=2.75, v=11.24, p=0.72, Rp=0.0707, Fs=0.0,
    ...                                  Fp=0.3926, m=0.025, a=0.0), ld=(0.4, 0.25))
"""

import json
import numbers
import operator
import os
import time as _clock

import numpy as np

from . import _eclipsefit
from ._eclipsefit import Error, FitFailed, MeasurementFileError, RefusedInput
from . import _texts
from ._texts import say as _say

__all__ = ["model", "read", "fit", "timings", "TimeArray", "PARAMETER_NAMES", "TIME_SYSTEMS", "KINDS", "METHODS", "Error",
           "MeasurementFileError", "RefusedInput", "FitFailed"]

#: The model's parameters in the order of the program's parameter vector (and of the rows of the
#: derivatives): mid-time t0, speed v (radii of the front disk per time unit), impact parameter p
#: (front-disk radii), radius Rp of the occulted body (front-disk radii), flux Fs of the front disk,
#: flux Fp of the occulted body, linear trend m (flux per time unit), quadratic trend a (flux per
#: time unit squared).
PARAMETER_NAMES = ("t0", "v", "p", "Rp", "Fs", "Fp", "m", "a")

#: The time systems of measurement files, as batch mode's --time names them.
TIME_SYSTEMS = ("h", "min", "s", "d", "jd", "mjd", "rjd", "btjd", "bkjd", "ut")


def _is_real(value):
    return isinstance(value, (numbers.Real, np.floating, np.integer)) and not isinstance(value, (bool, np.bool_))


def _real(name, value):
    """A finite real as numpy.longdouble (float, int or numpy.longdouble keep every bit)."""
    if not _is_real(value):
        raise TypeError(_say("real.wrong_type", name=name, type=type(value).__name__))
    if isinstance(value, numbers.Integral) and not isinstance(value, np.integer):
        number = np.longdouble(int(value))
        if number != value:
            raise ValueError(_say("real.not_exact", name=name, value=value))
    else:
        number = np.longdouble(value)
    if not np.isfinite(number):
        raise ValueError(_say("real.not_finite", name=name, value=repr(value)))
    return number


_NAME_SET = frozenset(PARAMETER_NAMES)


def _finite_floats(values):
    """values as a numpy.longdouble array when all are finite Python floats (the common case, with
    no check to name); else None, and the checks that name a value run."""
    if all(type(v) is float for v in values):
        array = np.array(values, dtype=np.longdouble)
        if np.isfinite(array).all():
            return array
    return None


def _parameters(params):
    """The eight parameters as a numpy.longdouble array in PARAMETER_NAMES' order."""
    if type(params) is dict and params.keys() == _NAME_SET:
        array = _finite_floats([params[k] for k in PARAMETER_NAMES])
        if array is not None:
            return array
    if isinstance(params, dict):
        unknown = [k for k in params if k not in PARAMETER_NAMES]
        if unknown:
            raise ValueError(_say("params.unknown", value=repr(unknown[0]), allowed=", ".join(PARAMETER_NAMES)))
        missing = [k for k in PARAMETER_NAMES if k not in params]
        if missing:
            raise ValueError(_say("params.missing", names=", ".join(missing)))
        values = [params[k] for k in PARAMETER_NAMES]
        names = [f"params[{k!r}]" for k in PARAMETER_NAMES]
    else:
        if isinstance(params, (str, bytes)):
            raise TypeError(_say("params.wrong_type"))
        try:
            values = list(np.asarray(params, dtype=object).ravel()) if isinstance(params, np.ndarray) else list(params)
        except TypeError:
            raise TypeError(_say("params.wrong_type_named", type=type(params).__name__)) from None
        if isinstance(params, np.ndarray) and params.ndim != 1:
            raise ValueError(_say("params.shape", shape=params.shape))
        if len(values) != len(PARAMETER_NAMES):
            raise ValueError(_say("params.count", count=len(values), names=", ".join(PARAMETER_NAMES)))
        names = [f"params[{i}] ({k})" for i, k in enumerate(PARAMETER_NAMES)]
    return np.array([_real(n, v) for n, v in zip(names, values)], dtype=np.longdouble)


def _times(t):
    """t as a one-dimensional float64 or numpy.longdouble array, without a copy where possible."""
    if isinstance(t, (str, bytes)) or t is None:
        raise TypeError(_say("times.wrong_type", type=type(t).__name__))
    array = np.asarray(t)
    if array.dtype == object or not (np.issubdtype(array.dtype, np.floating) or np.issubdtype(array.dtype, np.integer)):
        raise TypeError(_say("points.not_real", name="t", dtype=array.dtype))
    if array.ndim != 1:
        raise ValueError(_say("points.not_one_dimensional", name="t", shape=array.shape))
    if array.dtype != np.longdouble:
        array = array.astype(np.float64, copy=False)
    return np.ascontiguousarray(array)


def _limb_darkening(ld):
    if ld is None:
        return np.longdouble(0), np.longdouble(0)
    if isinstance(ld, (str, bytes, dict)):
        raise TypeError(_say("ld.wrong_type"))
    try:
        values = list(ld)
    except TypeError:
        raise TypeError(_say("ld.wrong_type_named", type=type(ld).__name__)) from None
    if len(values) != 2:
        raise ValueError(_say("ld.count", count=len(values)))
    fast = _finite_floats(values)
    u1, u2 = (fast[0], fast[1]) if fast is not None else (_real("ld[0] (u1)", values[0]), _real("ld[1] (u2)", values[1]))
    if _eclipsefit.negative_profile(np.array([u1, u2], dtype=np.longdouble)):
        raise ValueError(_say("ld.negative", u1=values[0], u2=values[1]))
    return u1, u2


def model(t, params, ld=None, exposure=None, supersample=None, derivatives=False):
    """The program's model flux at the times t.

    Two uniformly bright disks in projection: the front disk (radius 1, flux Fs) and the occulted
    body (radius Rp, flux Fp) passing behind it on a straight path at the impact parameter p, plus
    a linear and a quadratic trend in time; optionally a limb-darkened occulted body and each
    point averaged over its exposure. Computed in the program's long double arithmetic, exactly as
    its fitter evaluates a point; the result is that value rounded to float64 once.

    Parameters
    ----------
    t : array_like, shape (N,)
        Times, in any unit shared with t0, v, m, a and exposure (the program works in hours).
        float64, or numpy.longdouble to keep the program's extended precision (integers and
        float32 are taken as float64). A NaN time gives a NaN flux.
    params : dict or sequence of 8 reals
        A dict with exactly the keys t0, v, p, Rp, Fs, Fp, m, a (PARAMETER_NAMES), or eight
        numbers in that order: t0 mid-time (time unit), v speed (front-disk radii per time unit),
        p impact parameter and Rp the body's radius (front-disk radii), Fs and Fp fluxes (flux
        unit), m linear trend (flux per time unit, from t0), a quadratic trend (flux per time unit
        squared). Finite reals; numpy.longdouble values keep every bit.
    ld : (u1, u2), optional
        Quadratic limb darkening of the occulted body, I(mu) = 1 - u1 (1 - mu) - u2 (1 - mu)^2;
        refused where it turns negative on the disk. Default None: uniform (u1 = u2 = 0).
    exposure : real > 0, optional
        Length of each point's exposure in the unit of t: the flux is the mean of the model at
        `supersample` equally spaced times inside it. Default None: the model at t itself.
    supersample : odd int, 1 <= K <= 1001, optional
        Number of times averaged per exposure; only together with exposure. Default None: chosen
        as batch mode does, from the exposure and the parameters' ingress duration (odd, 3..101).
    derivatives : bool, default False
        Also return the fitter's derivative columns (forward differences, step 1e-8 absolute).

    Returns
    -------
    flux : numpy.ndarray of float64, shape (N,)
        The model flux (flux unit).
    dflux : numpy.ndarray of float64, shape (8, N)
        Only with derivatives=True, then returned as (flux, dflux): row j is d flux / d params[j]
        in PARAMETER_NAMES' order, as the program's fitter computes it.

    Raises
    ------
    TypeError, ValueError
        For an argument of the wrong type, shape or value; the message begins with its name.
    """
    times = _times(t)
    parameters = _parameters(params)
    u1, u2 = _limb_darkening(ld)
    if not isinstance(derivatives, (bool, np.bool_)):
        raise TypeError(_say("flag.wrong_type", name="derivatives", type=type(derivatives).__name__))
    length = np.longdouble(0)
    count = 1
    if exposure is not None:
        length = _real("exposure", exposure)
        if not length > 0:
            raise ValueError(_say("exposure.not_positive", value=repr(exposure)))
    if supersample is not None:
        if exposure is None:
            raise ValueError(_say("supersample.without_exposure"))
        if isinstance(supersample, (bool, np.bool_)):
            raise TypeError(_say("integer.wrong_type", name="supersample", type="bool"))
        try:
            count = operator.index(supersample)
        except TypeError:
            raise TypeError(_say("integer.wrong_type", name="supersample", type=type(supersample).__name__)) from None
        if count < 1:
            raise ValueError(_say("integer.below_one", name="supersample", count=count))
        if count % 2 == 0:
            raise ValueError(_say("supersample.even", count=count))
        if count > _eclipsefit.MAX_SUPERSAMPLE:
            raise ValueError(_say("integer.above", name="supersample", count=count,
                                  largest=_eclipsefit.MAX_SUPERSAMPLE))
    elif exposure is not None:
        count = _eclipsefit.default_supersample(parameters, np.array([length], dtype=np.longdouble))
    options = np.array([u1, u2, length], dtype=np.longdouble)
    return _eclipsefit.model(times, parameters, options, count, bool(derivatives))


class TimeArray(np.ndarray):
    """The times read() returns: a numpy.longdouble array that knows its file's time system.

    time_system is the system's --time name (one of TIME_SYSTEMS); fit() takes it from here, so
    that fit(*read(path)[:3]) fits the times as batch mode fits that file. Indexing, slicing and
    copies keep it; arithmetic gives a plain numpy.ndarray (t - 2457000 is no longer in JD), and
    arithmetic in place (t += 1) leaves time_system None, which fit() refuses without an explicit
    time_system.
    """

    def __array_finalize__(self, obj):
        self.time_system = getattr(obj, "time_system", None)

    def __array_ufunc__(self, ufunc, method, *inputs, **kwargs):
        plain = tuple(np.asarray(x) if isinstance(x, TimeArray) else x for x in inputs)
        out = kwargs.get("out")
        if out is not None:
            kwargs["out"] = tuple(np.asarray(x) if isinstance(x, TimeArray) else x for x in out)
        result = getattr(ufunc, method)(*plain, **kwargs)
        if out is None:
            return result
        for x in out:
            if isinstance(x, TimeArray):
                x.time_system = None
        return out[0] if len(out) == 1 else out


def _columns(columns):
    """(time, flux, error) column numbers (0: default / none) and header names ([] for numbers)."""
    if columns is None:
        return 0, 0, 0, []
    if isinstance(columns, (str, bytes)):
        raise TypeError(_say("columns.wrong_type"))
    try:
        values = list(columns)
    except TypeError:
        raise TypeError(_say("columns.wrong_type_named", type=type(columns).__name__)) from None
    if len(values) not in (2, 3):
        raise ValueError(_say("columns.count", count=len(values)))
    numbers_ = [0, 0, 0]
    names = ["", "", ""]
    for i, value in enumerate(values):
        if isinstance(value, str):
            # A header line's name, as batch mode's --columns takes one (any case).
            name = value.strip(" ")
            if not name or "," in name or "\0" in name:
                raise ValueError(_say("columns.no_name", name=f"columns[{i}]", value=repr(value)))
            if _eclipsefit.parse_real(name) is not None:
                raise ValueError(_say("columns.number_as_name", name=f"columns[{i}]", value=repr(value)))
            names[i] = name
            continue
        if isinstance(value, (bool, np.bool_)):
            raise TypeError(_say("columns.element_type", name=f"columns[{i}]", type="bool"))
        try:
            number = operator.index(value)
        except TypeError:
            raise TypeError(_say("columns.element_type", name=f"columns[{i}]", type=type(value).__name__)) from None
        if not 1 <= number <= 9999:
            raise ValueError(_say("columns.range", name=f"columns[{i}]", number=number))
        numbers_[i] = number
    chosen = [n for n in numbers_ if n] + [n.lower() for n in names if n]
    if len(set(chosen)) != len(chosen):
        raise ValueError(_say("columns.twice", columns=tuple(values)))
    return numbers_[0], numbers_[1], numbers_[2], names if any(names) else []


def _language(lang):
    """The language of the program's messages: "de" (the default) or "en"."""
    if lang is None:
        # As the program: ECLIPSEFIT_LANG's language, German when it is unset or empty.
        lang = _eclipsefit.environment_language()
        if lang is None:
            raise ValueError(_say("lang.environment_unknown", value=os.environ.get("ECLIPSEFIT_LANG", "")))
        return lang
    if not isinstance(lang, str):
        raise TypeError(_say("lang.wrong_type", type=type(lang).__name__))
    if not _eclipsefit.language_known(lang):
        raise ValueError(_say("lang.unknown", value=repr(lang)))
    return lang


def read(path, columns=None, time=None, window=None, flux=None, magnitudes=False, lang=None):
    """A measurement file through the program's reader, as batch mode reads it.

    Three kinds of file, told apart as the program does: its own "time;flux;error" lines; columns
    separated by commas, tabs or blanks (comment lines "#" or "%", one header line); TESS and
    Kepler light-curve FITS files (also gzipped). Points the reader leaves out are counted in
    info["messages"].

    Parameters
    ----------
    path : str, bytes or os.PathLike
        The file. It is only read.
    columns : (time, flux) or (time, flux, error), optional
        The columns of a file with comma, tab or blank separated columns (batch mode's
        --columns): each a 1-based number (int) or a name of the header line (str, any case).
        Default None: 3 or more columns are time, flux, error; 2 are time, flux without errors.
        Two columns: no error column, the errors come from the scatter.
    time : str, optional
        The file's time system (batch mode's --time): one of TIME_SYSTEMS, h (hours, the
        default), min, s, d, jd, mjd (JD - 2400000.5), rjd (JD - 2400000), btjd (BJD - 2457000),
        bkjd (BJD - 2454833), ut (UT time stamps or seconds of the day, in seconds). Default
        None: h, or what a FITS header says, or ut for a time column of UT stamps.
    window : (T1, T2) of reals with T1 < T2, optional
        Keep only the points with T1 <= time <= T2, in the file's time system (--window).
        Default None: all points.
    flux : "pdcsap" or "sap", optional
        Flux column of a FITS light curve (--flux). Default None: PDCSAP_FLUX.
    magnitudes : bool, default False
        The flux column holds magnitudes m and the error column their errors (--magnitudes):
        returned as fluxes F = 10^(-0.4 m) with their errors, computed as batch mode does.
    lang : "de" or "en", optional
        Language of the program's messages (info["messages"], MeasurementFileError) and of the
        argument checks' refusals; batch mode's --lang. Default None: ECLIPSEFIT_LANG's, as
        batch mode's (German when it is unset or empty).

    Returns
    -------
    time : TimeArray (a numpy.ndarray of numpy.longdouble), shape (N,)
        The times in the file's time system, as the program holds them; time.time_system names
        that system, for fit().
    flux : numpy.ndarray of numpy.longdouble, shape (N,)
        The fluxes in the file's unit.
    error : numpy.ndarray of numpy.longdouble, shape (N,), or None
        The flux errors (by their magnitude); None for a file without an error column, whose
        errors the program takes from the scatter of the residuals.
    info : dict
        "time_system": the system's --time name ("h", "jd", ...); "time_label": its name in
        reports ("JD"); "day_start": numpy.longdouble, the start (0 h UT) of the first point's day
        in the file's system, 0 for h, min and s; "hours": numpy.longdouble array (N,), the times
        as hours since day_start, which the program fits; "errors_from_scatter": bool;
        "messages": list of str, the reader's lines (time system, skipped header, left-out points,
        errors from the scatter), as the program's report shows them.

    Raises
    ------
    MeasurementFileError
        A file the program refuses (missing, unreadable, a field that is no number, ...), with the
        program's message naming the file and line.
    TypeError, ValueError
        For an argument of the wrong type or value; the message begins with its name.
    """
    if isinstance(path, bytes):
        name = path
    elif isinstance(path, (str, os.PathLike)):
        name = os.fsencode(path)
        if isinstance(name, str):
            name = name.encode()
    else:
        raise TypeError(_say("path.wrong_type", type=type(path).__name__))
    if not name:
        raise ValueError(_say("path.empty"))
    if b"\0" in name:
        raise ValueError(_say("path.null"))
    language = _language(lang)
    time_column, flux_column, error_column, column_names = _columns(columns)
    magnitudes = _flag("magnitudes", magnitudes)
    if time is not None:
        if not isinstance(time, str):
            raise TypeError(_say("system.wrong_type", name="time", type=type(time).__name__))
        if time not in TIME_SYSTEMS:
            raise ValueError(_say("system.unknown", name="time", value=repr(time), known=", ".join(TIME_SYSTEMS)))
    window_array = None
    if window is not None:
        if isinstance(window, (str, bytes)):
            raise TypeError(_say("window.wrong_type"))
        try:
            ends = list(window)
        except TypeError:
            raise TypeError(_say("window.wrong_type_named", type=type(window).__name__)) from None
        if len(ends) != 2:
            raise ValueError(_say("window.count", count=len(ends)))
        window_array = np.array([_real("window[0]", ends[0]), _real("window[1]", ends[1])], dtype=np.longdouble)
        if not window_array[0] < window_array[1]:
            raise ValueError(_say("window.order", t1=ends[0], t2=ends[1]))
    if flux is not None:
        if not isinstance(flux, str):
            raise TypeError(_say("flux.wrong_type", type=type(flux).__name__))
        if flux not in ("pdcsap", "sap"):
            raise ValueError(_say("flux.unknown", value=repr(flux)))
    times, fluxes, errors, hours, info = _eclipsefit.read(
        name, time_column, flux_column, error_column, column_names, time, window_array, flux == "sap",
        magnitudes, language)
    info["hours"] = hours
    times = times.view(TimeArray)
    times.time_system = info["time_system"]
    return times, fluxes, errors, info


# ---------------------------------------------------------------- fit

#: batch mode's start values when none is given, as its texts (read as batch mode reads them).
_DEFAULT_START = ("2.75", "11.24", "0.72", "0.0707", "0.0", "0.3926", "0.025", "0")

_START_OPTIONS = {name: name for name in PARAMETER_NAMES}
_START_OPTIONS.update(rp="Rp", fs="Fs", fp="Fp")  # batch mode's spelling

_OPTIONS = ("time_system", "kind", "starts", "period", "shadow_speed", "fix", "vary_slope", "vary_quadratic",
            "count", "factor", "exposure", "supersample", "ld", "method", "scale_errors", "seed", "threads",
            "lang", "noise", "prior")

#: The error methods, as batch mode's --method names them.
METHODS = ("mc", "ar", "permutation", "posterior")
#: The posterior's noise models, as batch mode's --noise names them.
NOISES = ("white", "ou")

#: The event kinds, as batch mode's --kind names them.
KINDS = ("eclipse", "transit", "occultation", "mutual")


def _quoted(value):
    """A value as batch mode quotes an option's text in its messages."""
    return f'"{value}"'


def _start_text(value):
    """The text of a given start value, as the program's messages show it: a str as typed, a
    number by its shortest text."""
    if isinstance(value, str):
        return value.strip()
    if isinstance(value, float):
        return repr(value)
    return str(value)


def _has_time_unit(text):
    """Whether a duration's text ends in one of the units s, min, h, d (as batch mode's --exposure)."""
    end = text.rstrip(" ")
    return bool(end) and (end[-1] in "shd" or end.endswith("min"))


def _kind_options(options, language):
    """kind, starts, period and shadow_speed checked as batch mode checks --kind, --starts,
    --period and --shadow-speed, refused in its words."""
    kind = options.get("kind", "eclipse")
    if kind is None:
        kind = "eclipse"
    if not isinstance(kind, str):
        raise TypeError(_say("kind.wrong_type", type=type(kind).__name__))
    if kind not in KINDS:
        raise ValueError("kind: " + _eclipsefit.say("option.kind_unknown", [("value", _quoted(kind))], language))
    starts = options.get("starts", "auto")
    if starts is None:
        starts = "auto"
    if not isinstance(starts, str):
        raise TypeError(_say("starts.wrong_type", type=type(starts).__name__))
    if starts not in ("auto", "builtin"):
        raise ValueError("starts: " + _eclipsefit.say("option.starts_unknown", [("value", _quoted(starts))], language))
    reals = {}
    for name, wanted in (("period", "transit"), ("shadow_speed", "occultation")):
        value = options.get(name)
        if value is None:
            reals[name] = None
            continue
        if isinstance(value, str):
            number = _eclipsefit.parse_real(value)
            if number is None:
                raise ValueError(f"{name}: " + _eclipsefit.say("option.not_a_number", [("value", _quoted(value))],
                                                                language))
        else:
            number = _real(name, value)
        if not (number > 0 and number < np.longdouble("1e300")):
            raise ValueError(f"{name}: " + _eclipsefit.say("option.not_positive", [("value", _quoted(value))],
                                                            language))
        if kind != wanted:
            raise ValueError(f"{name}: " + _eclipsefit.say("option.only_with_kind", [("kind", wanted)], language))
        reals[name] = np.array([number], dtype=np.longdouble)
    return kind, starts == "builtin", reals["period"], reals["shadow_speed"]


def _option_real(name, value):
    """A real option: a str is read as batch mode reads the option's text (every bit of it, as a
    long double); a number keeps its bits (a float is the double it is)."""
    if isinstance(value, str):
        number = _eclipsefit.parse_real(value)
        if number is None:
            raise ValueError(_say("real.not_a_number", name=name, value=repr(value)))
        if not np.isfinite(number):
            raise ValueError(_say("real.not_finite", name=name, value=repr(value)))
    else:
        number = _real(name, value)
    # As batch mode: the result writes doubles, so a value no double holds is refused.
    largest, smallest = np.finfo(np.float64).max, np.finfo(np.float64).tiny
    if abs(number) > largest:
        raise ValueError(_say("real.too_large", name=name, value=repr(value), largest=repr(largest)))
    if 0 < abs(number) < smallest:
        raise ValueError(_say("real.too_small", name=name, value=repr(value), smallest=repr(smallest)))
    return number


def _integer(name, value):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(_say("integer.wrong_type", name=name, type="bool"))
    try:
        return operator.index(value)
    except TypeError:
        raise TypeError(_say("integer.wrong_type", name=name, type=type(value).__name__)) from None


def _method(options):
    """The error method of fit()'s and timings()' options, default "mc"."""
    method = options.get("method", "mc")
    if not isinstance(method, str):
        raise TypeError(_say("method.wrong_type", type=type(method).__name__))
    if method not in METHODS:
        raise ValueError(_say("method.unknown", value=repr(method), known=", ".join(METHODS)))
    return method


def _seed(options):
    """The seed of fit()'s and timings()' options, default one from the clock."""
    seed = options.get("seed")
    if seed is None:
        seed = _clock.time_ns() % 2**64
    seed = _integer("seed", seed)
    if not 0 <= seed < 2**64:
        raise ValueError(_say("seed.range", seed=seed))
    return seed


def _threads(options):
    """The threads of fit()'s and timings()' options: 0 without, as batch mode without --threads."""
    threads = options.get("threads")
    if threads is None:
        return 0
    threads = _integer("threads", threads)
    if threads < 1:
        raise ValueError(_say("integer.below_one", name="threads", count=threads))
    if threads >= 2**31:
        raise ValueError(_say("integer.too_large", name="threads", count=threads))
    return threads


def _flag(name, value):
    if not isinstance(value, (bool, np.bool_)):
        raise TypeError(_say("flag.wrong_type", name=name, type=type(value).__name__))
    return bool(value)


def _points(name, value, length=None):
    """A one-dimensional real array: numpy.longdouble as it is, anything else through float64."""
    if isinstance(value, (str, bytes)) or value is None:
        raise TypeError(_say("points.wrong_type", name=name, type=type(value).__name__))
    array = np.asarray(value)
    if array.dtype == object or not (np.issubdtype(array.dtype, np.floating) or np.issubdtype(array.dtype, np.integer)):
        raise TypeError(_say("points.not_real", name=name, dtype=array.dtype))
    if array.ndim != 1:
        raise ValueError(_say("points.not_one_dimensional", name=name, shape=array.shape))
    if length is not None and array.shape[0] != length:
        raise ValueError(_say("points.length", name=name, shape=array.shape, length=length))
    if array.dtype != np.longdouble:
        array = array.astype(np.float64, copy=False)
    bad = np.flatnonzero(~np.isfinite(array))
    if bad.size:
        raise ValueError(_say("real.not_finite", name=f"{name}[{bad[0]}]", value=array[bad[0]]))
    return np.ascontiguousarray(array)


def _held(fix):
    held = [False] * len(PARAMETER_NAMES)
    if fix is None:
        return held
    if isinstance(fix, str):
        names = [name.strip() for name in fix.split(",")]
    else:
        try:
            names = list(fix)
        except TypeError:
            raise TypeError(_say("fix.wrong_type", type=type(fix).__name__)) from None
    lower = [name.lower() for name in PARAMETER_NAMES]
    for name in names:
        if not isinstance(name, str) or name.lower() not in lower:
            raise ValueError(_say("fix.unknown", value=repr(name), allowed=", ".join(PARAMETER_NAMES)))
        held[lower.index(name.lower())] = True
    return held


def _time_system(time, given):
    """The times' system: time_system when given, else a TimeArray's own, else h."""
    own = time.time_system if isinstance(time, TimeArray) else "h"
    if given is None:
        if own is None:
            raise ValueError(_say("system.lost"))
        return own
    if not isinstance(given, str):
        raise TypeError(_say("system.wrong_type", name="time_system", type=type(given).__name__))
    if given not in TIME_SYSTEMS:
        raise ValueError(_say("system.unknown", name="time_system", value=repr(given), known=", ".join(TIME_SYSTEMS)))
    if isinstance(time, TimeArray) and own is not None and own != given:
        raise ValueError(_say("system.not_the_files", value=repr(given), own=repr(own)))
    return given


def fit(time, flux, error=None, **options):
    """Batch mode's evaluation of one measurement file, for points handed over: the direct fit of
    the points, the noise diagnostics of its residuals and the error method's campaign of fits.

    fit(*read(path)[:3], count=N, seed=S) gives the numbers of
    ``eclipsefit --batch path --count N --seed S --json``: the options are batch mode's, under the
    same names (a hyphen becomes "_"), with the same defaults, and the result is its JSON line as
    a dict. The GIL is released while the fits run; Ctrl-C stops the campaign after the running
    fit (KeyboardInterrupt). Nothing is written.

    Parameters
    ----------
    time : array_like, shape (N,)
        Times in the time system time_system (hours by default). numpy.longdouble keeps every
        bit (read() returns them so); anything else goes through float64. A TimeArray from read()
        brings its file's system.
    flux : array_like, shape (N,)
        Fluxes (any unit), finite.
    error : array_like, shape (N,), optional
        Flux errors (by their magnitude), multiplied by factor. Default None: as for a file
        without an error column, every point gets the rms of the residuals of the direct fit with
        equal weights, times factor.

    Other Parameters
    ----------------
    Every real may be given as a number (a float is the double it is) or as a str, which is read
    as batch mode reads the option's text, into the program's long double (``Rp="0.0707"`` is
    ``--rp 0.0707`` to the last bit; the float 0.0707 is not).

    t0, v, p, Rp, Fs, Fp, m, a : real, optional
        Start values (batch mode's --t0 ... --a; rp, fs, fp are taken too): t0 in time_system
        (and inside the times' range, else RefusedInput), v in front-disk radii per hour, p and
        Rp in front-disk radii, Fs and Fp in the flux unit, m flux per hour, a flux per hour
        squared. Default: found from the points as batch mode finds them (the event located by a
        box search, then the kind's start geometry and fluxes; result["event"]["startsFound"]
        names them); with starts="builtin" batch mode's built-in ones, 2.75, 11.24, 0.72, 0.0707,
        0.0, 0.3926, 0.025, 0.
    starts : "auto" or "builtin", default "auto"
        Where the start values not given come from (--starts): found from the points, or the
        built-in ones (the result then has no "event" member for kind "eclipse", as batch mode's
        line).
    kind : str, default "eclipse"
        The event's kind (--kind), one of KINDS: "eclipse" (two disks, depth, tE, tD, FWHM),
        "transit" (the limb-darkened star behind a dark unit planet, Fs held at 0; depth, radius
        ratio k, impact parameter b, T14, T23), "occultation" (a point-like star, p and Rp held
        unless given; disappearance D, reappearance R, the chord's duration), "mutual" (depth).
        The kind's quantities are in result["event"]["quantities"].
    period : real > 0, optional
        Orbital period of a transit (--period; only with kind="transit"), in the unit of the
        times (days for a day-based system): adds a/R* ("aOverR") and the inclination in
        degrees (circular orbit).
    shadow_speed : real > 0, optional
        Speed of an occultation's shadow in km/s (--shadow-speed; only with kind="occultation"):
        adds the chord's length in km ("chordLength").
    time_system : str, optional
        The system of time, one of TIME_SYSTEMS (batch mode's --time, which names the file's).
        Default None: a TimeArray's own, else "h". Day-based times are fitted as hours since 0 h
        UT of the first point's day, as batch mode does.
    fix : str or iterable of str, optional
        Parameters held at their start values ("v,rp" or ["v", "Rp"], any case; --fix).
    vary_slope, vary_quadratic : bool, default True
        Whether the linear and the quadratic trend are fitted (--vary-slope, --vary-quadratic).
    count : int, default 100
        Number of random variations (--count); above 1000, 1000 fits run.
    factor : real, default 1
        Magnification of the flux errors (--factor); a negative one counts by its magnitude.
    exposure : real or str, optional
        Exposure of every point (--exposure): a number (or a str without unit) in the unit of
        time (days for a day-based system), or a str with its unit, "0.04s", "2min", "0.1h",
        "0.001d", whatever the time system. The model is averaged over it. Default None: no
        averaging; a point-like ingress shorter than the spacing of the points is then refused.
    supersample : odd int, optional
        Times per exposure (--supersample), only with exposure; default from the exposure and the
        start values' ingress duration, as batch mode chooses it.
    ld : (u1, u2) or str "u1,u2", optional
        Quadratic limb darkening of the occulted body (--ld).
    method : str, default "mc"
        Error method (--method): "mc", "ar", "permutation" or "posterior".
    noise : str, default "ou"
        The posterior's noise model (--noise): "white" (white with a free error scale) or "ou"
        (white plus Ornstein-Uhlenbeck); only with method="posterior".
    prior : str or iterable of str, optional
        The posterior's priors (--prior, repeatable): "NAME=MEAN±SIGMA" (also "+-", Gaussian) or
        "NAME=LOW..HIGH" (uniform), t0 in time_system; only with method="posterior".
    scale_errors : bool, default False
        Scale the errors by max(1, sqrt(reduced chi²)) max(1, beta) first (--scale-errors).
    seed : int, 0 <= seed < 2**64, optional
        Seed of the random numbers (--seed). Default None: from the clock (the result's "seed").
    threads : int >= 1, optional
        Threads of the fits (--threads). Default None: ECLIPSEFIT_THREADS when set, else every
        core. The numbers are the same for every count.
    lang : "de" or "en", optional
        Language of the program's messages (--lang): the refusals, the failures, "messages" and
        the refusals of kind, starts, period, shadow_speed and exposure that batch mode words.
        Default None: ECLIPSEFIT_LANG's, as batch mode's (German when it is unset or empty).
        The checks of types and shapes here speak it too.

    Batch mode's other options write files (--result, --picture, --figure, --figure-start,
    --corner, --size, --fits) or choose the JSON (--json): fit() writes none and returns the
    JSON line as a dict, the fits file's columns as result["fits"]. read() takes --columns,
    --time, --window, --flux, --magnitudes.

    Returns
    -------
    dict
        Batch mode's JSON line of the file, parsed (same keys, the same doubles; null is None),
        without its file names ("file", inputs "resultFile"): "seed", "inputs", "time" (a
        day-based system: t0 in it), "fluxErrors" (errors from the scatter), "completedFits",
        "failure", "reducedChi2", "parameters" and "durations" (mean, spread, median, p16, p84;
        times and durations in hours), "directFit", "noise". Besides:
        "event" (unless kind "eclipse" with starts="builtin"): the kind, the start values found
        ("startsFound"), the time system and span unit, and the kind's quantities with mean,
        spread, median, p16, p84 (times in the time system, durations in its span unit).
        "fits": dict of numpy.longdouble arrays of shape (completedFits,), the per-fit values
        under the fits file's column names (t0 in hours, v, p, Rp, Fs, Fp, m, a, tE, tD, FWHM,
        chi2; t0_<system> for a day-based system);
        "messages": list of str, the campaign's message lines as batch mode writes them;
        with method="posterior" "samples": numpy.longdouble array of shape (draws, columns), every
        draw after the burn-in, thinned (the --samples file's rows), and "sample_names": its
        columns (t0 in hours, v, p, Rp, Fs, Fp, m, a, then s, and A and tau in hours for "ou").

    Raises
    ------
    RefusedInput
        Values the program refuses before any fit (the evaluation's checks, start values no fit
        could move, no errors from the scatter, a given t0 outside the times, no event to find
        start values from, a point-like ingress without exposure); a ValueError too.
    FitFailed
        The campaign did not complete (a fit failed, or ar/permutation ran no fit);
        error.result is the partial result, shaped as above.
    TypeError, ValueError
        For an argument of the wrong type, shape or value; the message begins with its name.
    """
    unknown = [k for k in options if k not in _OPTIONS and k not in _START_OPTIONS]
    if unknown:
        raise TypeError(_say("option.unknown", name=unknown[0], allowed=", ".join(PARAMETER_NAMES + _OPTIONS)))
    given_start = {}
    for key in options:
        if key in _START_OPTIONS:
            name = _START_OPTIONS[key]
            if name in given_start:
                raise TypeError(_say("option.given_twice", name=key, parameter=name))
            given_start[name] = key
    times = _points("time", time)
    system = _time_system(time, options.get("time_system"))
    fluxes = _points("flux", flux, times.shape[0]).astype(np.longdouble)
    errors = None if error is None else _points("error", error, times.shape[0]).astype(np.longdouble)

    language = _language(options.get("lang"))
    kind, builtin_starts, period, shadow_speed = _kind_options(options, language)
    start = np.empty(len(PARAMETER_NAMES), dtype=np.longdouble)
    start_texts = []
    for j, name in enumerate(PARAMETER_NAMES):
        key = given_start.get(name)
        start[j] = _option_real(key, options[key]) if key else _eclipsefit.parse_real(_DEFAULT_START[j])
        start_texts.append(_start_text(options[key]) if key else _DEFAULT_START[j])
    given = [name in given_start for name in PARAMETER_NAMES]
    held = _held(options.get("fix"))
    vary_slope = _flag("vary_slope", options.get("vary_slope", True))
    vary_quadratic = _flag("vary_quadratic", options.get("vary_quadratic", True))
    count = _integer("count", options.get("count", 100))
    if not -2**31 <= count < 2**31:
        raise ValueError(_say("count.range", count=count))
    factor = _option_real("factor", options.get("factor", 1))
    if factor == 0:
        raise ValueError(_say("factor.zero", value=repr(options.get("factor"))))
    exposure = None
    exposure_in_hours = False
    if options.get("exposure") is not None:
        value = options["exposure"]
        if isinstance(value, str) and _has_time_unit(value):
            # With its unit (0.04s, 2min, 0.1h, 0.001d): in hours, whatever the time system.
            hours, problem = _eclipsefit.parse_duration(value, language)
            if problem is not None:
                raise ValueError(f"exposure: {problem}")
            exposure = np.array([_option_real("exposure", hours)], dtype=np.longdouble)
            exposure_in_hours = True
        else:
            exposure = np.array([_option_real("exposure", value)], dtype=np.longdouble)
    supersample = None
    if options.get("supersample") is not None:
        if exposure is None:
            raise ValueError(_say("supersample.without_exposure"))
        supersample = _integer("supersample", options["supersample"])
        if not -2**31 <= supersample < 2**31:
            raise ValueError(_say("integer.above", name="supersample", count=supersample,
                                  largest=_eclipsefit.MAX_SUPERSAMPLE))
    ld = options.get("ld")
    if ld is not None:
        if isinstance(ld, str):
            parts = ld.split(",")
            if len(parts) != 2:
                raise ValueError(_say("ld.text_form", value=repr(ld)))
        elif isinstance(ld, (bytes, dict)):
            raise TypeError(_say("ld.wrong_type"))
        else:
            try:
                parts = list(ld)
            except TypeError:
                raise TypeError(_say("ld.wrong_type_named", type=type(ld).__name__)) from None
            if len(parts) != 2:
                raise ValueError(_say("ld.count", count=len(parts)))
        ld = np.array([_option_real("ld[0] (u1)", parts[0]), _option_real("ld[1] (u2)", parts[1])],
                      dtype=np.longdouble)
    method = _method(options)
    scale_errors = _flag("scale_errors", options.get("scale_errors", False))
    seed = _seed(options)
    threads = _threads(options)

    noise = options.get("noise")
    if noise is not None:
        if not isinstance(noise, str):
            raise TypeError(_say("noise.wrong_type", type=type(noise).__name__))
        if noise not in NOISES:
            raise ValueError(_say("noise.unknown", value=repr(noise), known=", ".join(NOISES)))
        if method != "posterior":
            raise ValueError(_say("noise.only_posterior"))
    priors = options.get("prior")
    if priors is None:
        priors = []
    elif isinstance(priors, str):
        priors = [priors]
    else:
        try:
            priors = list(priors)
        except TypeError:
            raise TypeError(_say("prior.wrong_type", type=type(priors).__name__)) from None
        for k, text in enumerate(priors):
            if not isinstance(text, str):
                raise TypeError(_say("prior.item_wrong_type", name=f"prior[{k}]"))
    done = _eclipsefit.fit(times, fluxes, errors, system, start, start_texts, given, kind, builtin_starts, period,
                           shadow_speed, held, vary_slope, vary_quadratic, count,
                           np.array([factor], dtype=np.longdouble), exposure, exposure_in_hours, supersample, ld,
                           method, scale_errors, seed, threads, language, noise or "ou", priors)
    if done["outcome"] == "refused":
        error = RefusedInput("\n".join(done["refusals"]))
        error.messages = list(done["refusals"])
        raise error
    result = json.loads(done["json"])
    del result["file"]
    del result["inputs"]["resultFile"]
    result["fits"] = done["fits"]
    result["messages"] = done["messages"]
    if "samples" in done:
        result["samples"] = done["samples"]
        result["sample_names"] = list(done["sample_names"])
    if done["outcome"] != "completed":
        failure = FitFailed("\n".join(done["messages"]) or _eclipsefit.say("campaign.failed", [], language))
        failure.result = result
        raise failure
    return result


# The refusals raised inside read and fit speak the call's lang (_texts).
_texts.speaks(read, lambda names: names.get("lang"))
_texts.speaks(fit, lambda names: names.get("options", {}).get("lang"))

# The epoch series (timings.py), after the helpers it takes its arguments' checks from.
from .timings import timings  # noqa: E402
