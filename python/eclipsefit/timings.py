"""Every epoch of a periodic event timed on its own: the Python side of batch mode's
--ephemeris and --timings, over the core's epoch series (one call, without the GIL)."""
import numpy as np

from . import _eclipsefit
from ._texts import say as _say


def timings(time, flux, error=None, ephemeris=None, **options):
    """The mid-time of every epoch of an ephemeris, each epoch's window evaluated on its own with
    start values found from its points, and the linear ephemeris refitted from them.

    Parameters
    ----------
    time, flux, error : array_like, shape (N,)
        As for fit(): times in time_system (a TimeArray brings its own), fluxes, flux errors
        (None: from the scatter of each window's direct fit).
    ephemeris : (T0, P)
        T0 in time_system, P in its unit (days for day-based systems), as --ephemeris.

    Other Parameters
    ----------------
    kind : str, default "eclipse"
        One of KINDS, as --kind.
    secondary : bool, default False; secondary_phase : real, default 0.5
        The epochs at T0 + (E + phase) P too (--secondary, --secondary-phase).
    epoch_window : real, default 1.5
        Each window reaches this many event durations either side of its middle.
    shared_shape : bool, default False
        v, p and Rp fitted once on every epoch's points folded onto epoch 0, then held.
    count, method, seed, threads, time_system
        As for fit().

    Returns
    -------
    dict
        "table": the timing table's columns as numpy arrays (epoch, t0, t0_spread, t0_p16, t0_p84,
        oc_s, points, completed_fits, chi2nu, beta; kind and method as lists), one row per
        completed epoch in the order of the cycles; "refit": fitted, t0, t0_error, period,
        period_error, covariance, chi2nu, degrees_of_freedom, oc_s (O-C against the refit);
        "left_out": (epoch, kind, reason) of the epochs not in the table; "duration": the event's
        duration found from the folded series (None: no event); "shared": the shared fits.
    """
    from . import _points, _time_system, _option_real, _integer, _flag, _method, _seed, _threads, KINDS

    allowed = ("kind", "secondary", "secondary_phase", "epoch_window", "shared_shape", "count", "method",
               "seed", "threads", "time_system")
    unknown = [k for k in options if k not in allowed]
    if unknown:
        raise TypeError(_say("option.unknown", name=unknown[0], allowed=", ".join(allowed)))
    if ephemeris is None:
        raise TypeError(_say("ephemeris.missing"))
    try:
        t0, period = ephemeris
    except (TypeError, ValueError):
        raise ValueError(_say("ephemeris.form")) from None
    times = _points("time", time)
    system = _time_system(time, options.get("time_system"))
    fluxes = _points("flux", flux, times.shape[0]).astype(np.longdouble)
    errors = None if error is None else _points("error", error, times.shape[0]).astype(np.longdouble)
    kind = options.get("kind", "eclipse")
    if kind not in KINDS:
        raise ValueError(_say("kind.unknown", value=repr(kind), known=", ".join(KINDS)))
    method = _method(options)
    count = _integer("count", options.get("count", 100))
    if not 1 <= count <= 1000:
        raise ValueError(_say("count.range", count=count))
    seed = _seed(options)
    threads = _threads(options)
    real = lambda name, value: np.array([_option_real(name, value)], dtype=np.longdouble)
    ephemeris_values = np.concatenate([real("ephemeris[0] (T0)", t0), real("ephemeris[1] (P)", period)])
    if not ephemeris_values[1] > 0:
        raise ValueError(_say("ephemeris.period", value=repr(period)))
    phase = real("secondary_phase", options.get("secondary_phase", 0.5))
    if not 0 < phase[0] < 1:
        raise ValueError(_say("secondary_phase.range"))
    window = real("epoch_window", options.get("epoch_window", 1.5))
    if not 0 < window[0] <= 1000:
        raise ValueError(_say("epoch_window.range"))
    secondary = _flag("secondary", options.get("secondary", False)) or "secondary_phase" in options
    shared = _flag("shared_shape", options.get("shared_shape", False))
    return _eclipsefit.timings(times.astype(np.longdouble), fluxes, errors, system, kind, ephemeris_values,
                               secondary, phase, window, shared, count, method, seed, threads)
