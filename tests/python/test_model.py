"""eclipsefit.model: bit for bit the program's model and derivative columns (python_test_helper
evaluates them in C++ without the module), against brute-force integrations of the uniform and the
limb-darkened disks, the exposure mean, finite differences, and the argument checks."""

import os
import subprocess
import threading

import numpy as np
import pytest

import eclipsefit

HELPER = os.environ["ECLIPSEFIT_TEST_HELPER"]

SAMPLE = dict(t0=2.75, v=11.24, p=0.72, Rp=0.0707, Fs=0.0, Fp=0.3926, m=0.025, a=0.0)
NAMES = eclipsefit.PARAMETER_NAMES


def exact(x):
    """A text strtold turns into exactly this value (float64 and longdouble alike)."""
    return np.format_float_scientific(np.longdouble(x), unique=True)


def program_model(t, params, ld=(0, 0), exposure=0, supersample=1, derivatives=False):
    """The program's values from python_test_helper; supersample 0: batch mode's default count."""
    values = [params[k] for k in NAMES]
    lines = [" ".join(exact(v) for v in values),
             " ".join([exact(ld[0]), exact(ld[1]), exact(exposure), str(supersample), "1" if derivatives else "0"])]
    lines += [exact(x) for x in t]
    out = subprocess.run([HELPER, "model"], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         check=True).stdout
    rows = np.array([[float.fromhex(w) for w in line.split()] for line in out.splitlines()])
    assert rows.shape[0] == len(t)
    return (rows[:, 0], rows[:, 1:].T) if derivatives else rows[:, 0]


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.int64), b.view(np.int64))


def contact_times(params):
    """First to fourth contact of the uniform model (ingress and egress), for the grids below."""
    v, p, rp = params["v"], params["p"], params["Rp"]
    outer = np.sqrt((1 + rp) ** 2 - p ** 2) / v
    inner = np.sqrt(max((1 - rp) ** 2 - p ** 2, 0.0)) / v
    t0 = params["t0"]
    return np.array([t0 - outer, t0 - inner, t0 + inner, t0 + outer])


# The sample; a large body behind the front disk (Rp > 1, all four geometries of that branch);
# a grazing event; a body fully inside the front disk's outline with trends.
CASES = {
    "sample": SAMPLE,
    "large_body": dict(t0=1.0, v=3.0, p=0.3, Rp=1.6, Fs=1.0, Fp=0.5, m=-0.01, a=0.002),
    "grazing": dict(t0=0.5, v=8.0, p=1.02, Rp=0.1, Fs=0.2, Fp=0.8, m=0.0, a=0.0),
    "central_trend": dict(t0=-3.0, v=0.5, p=0.0, Rp=0.2, Fs=1.0, Fp=0.05, m=0.003, a=-0.0004),
}


def grid(params, n=301):
    c = contact_times(params)
    span = c[3] - c[0]
    t = np.linspace(c[0] - 0.3 * span, c[3] + 0.3 * span, n)
    return np.concatenate([t, c])  # the contacts themselves too


@pytest.mark.parametrize("name", sorted(CASES))
@pytest.mark.parametrize("options", [
    dict(),
    dict(ld=(0.4, 0.25)),
    dict(exposure=0.01, supersample=5),
    dict(exposure=0.02),  # batch mode's default count
    dict(ld=(0.6, -0.1), exposure=0.005, supersample=1),
])
def test_values_and_columns_are_the_programs_bit_for_bit(name, options):
    params = CASES[name]
    t = grid(params)
    flux, columns = eclipsefit.model(t, params, derivatives=True, **options)
    helper = dict(ld=options.get("ld", (0, 0)), exposure=options.get("exposure", 0),
                  supersample=options.get("supersample", 0 if "exposure" in options else 1))
    expected_flux, expected_columns = program_model(t, params, derivatives=True, **helper)
    assert flux.dtype == np.float64 and flux.shape == t.shape
    assert columns.dtype == np.float64 and columns.shape == (8, t.size)
    assert same_bits(flux, expected_flux)
    assert same_bits(columns, expected_columns)
    assert same_bits(eclipsefit.model(t, params, **options), flux)
    # The event is in the grid: the model is not a constant.
    assert np.ptp(flux - params["m"] * (t - params["t0"]) - params["a"] * (t - params["t0"]) ** 2) > 1e-4


def test_longdouble_times_and_parameters_keep_their_bits():
    # BJD-sized times: float64 steps of 4.7e-10 d, long double steps 2000 times finer. The model at
    # the long double times differs from the model at their float64 roundings, and is the program's.
    params = {k: np.longdouble(v) for k, v in SAMPLE.items()}
    params["t0"] = np.longdouble("2457927.3") + np.longdouble(1) / 3
    params["v"] = np.longdouble(11.24) * 24
    base = params["t0"] - np.longdouble("0.004")
    t = base + np.arange(200, dtype=np.longdouble) * (np.longdouble(1) / 25000 + np.longdouble("1e-13"))
    assert t.dtype == np.longdouble
    flux = eclipsefit.model(t, params)
    assert same_bits(flux, program_model(t, params))
    assert not same_bits(flux, eclipsefit.model(t.astype(np.float64), params))


def uniform_overlap_area(d, rp, steps=200_000):
    """Area of the body (radius rp, centre at distance d) behind the unit disk: the integral over x
    of the common part of both disks' vertical chords, by the midpoint rule."""
    x0, x1 = max(-1.0, d - rp), min(1.0, d + rp)
    if x1 <= x0:
        return 0.0
    h = (x1 - x0) / steps
    x = x0 + h * (np.arange(steps) + 0.5)
    front = np.sqrt(np.clip(1 - x ** 2, 0, None))
    body = np.sqrt(np.clip(rp ** 2 - (x - d) ** 2, 0, None))
    return float(np.sum(2 * np.minimum(front, body)) * h)


@pytest.mark.parametrize("name", sorted(CASES))
def test_uniform_disks_against_brute_force_overlap(name):
    params = CASES[name]
    t = grid(params, 61)
    dt = t - params["t0"]
    d = np.hypot(params["p"], dt * params["v"])
    rp = params["Rp"]
    hidden = np.array([uniform_overlap_area(x, rp) for x in d]) / (np.pi * rp ** 2)
    expected = params["Fs"] + params["Fp"] * (1 - hidden) + params["m"] * dt + params["a"] * dt ** 2
    flux = eclipsefit.model(t, params)
    assert np.max(np.abs(flux - expected)) < 1e-8 * max(1.0, params["Fp"])
    assert np.max(hidden) > 0.01  # the grid meets the eclipse


def limb_darkened_hidden_fraction(b, r, u1, u2, steps=100_000):
    """Fraction of a limb-darkened body's light (unit radius) behind a disk of radius r at the
    distance b: over rings of radius s, the share of the ring inside the disk, weighted by I(mu)."""
    s = (np.arange(steps) + 0.5) / steps
    mu = np.sqrt(1 - s ** 2)
    intensity = 1 - u1 * (1 - mu) - u2 * (1 - mu) ** 2
    if b == 0:
        share = (s <= r).astype(float)
    else:
        cos = np.clip((s ** 2 + b ** 2 - r ** 2) / (2 * s * b), -1, 1)
        share = np.arccos(cos) / np.pi
    weight = intensity * 2 * np.pi * s
    return float(np.sum(weight * share) / np.sum(weight))


@pytest.mark.parametrize("name", ["sample", "large_body", "grazing"])
@pytest.mark.parametrize("ld", [(0.4, 0.25), (1.0, 0.0), (0.1, 0.6)])
def test_limb_darkening_against_brute_force(name, ld):
    params = CASES[name]
    t = grid(params, 41)
    dt = t - params["t0"]
    d = np.hypot(params["p"], dt * params["v"])
    rp = params["Rp"]
    hidden = np.array([limb_darkened_hidden_fraction(x / rp, 1 / rp, *ld) for x in d])
    expected = params["Fs"] + params["Fp"] * (1 - hidden) + params["m"] * dt + params["a"] * dt ** 2
    flux = eclipsefit.model(t, params, ld=ld)
    assert np.max(np.abs(flux - expected)) < 2e-6 * params["Fp"]
    assert np.max(np.abs(flux - eclipsefit.model(t, params))) > 1e-4 * params["Fp"]  # ld takes effect


def test_exposure_is_the_mean_over_the_subsamples():
    params = CASES["sample"]
    t = grid(params, 101)
    exposure, k = 0.03, 7
    offsets = exposure * (2 * np.arange(k) + 1 - k) / (2 * k)
    instants = np.array([eclipsefit.model(t + o, params, ld=(0.3, 0.2)) for o in offsets])
    flux = eclipsefit.model(t, params, ld=(0.3, 0.2), exposure=exposure, supersample=k)
    assert np.max(np.abs(flux - instants.mean(axis=0))) < 1e-12
    assert np.max(np.abs(flux - instants[k // 2])) > 1e-4  # the exposure takes effect


def test_default_supersample_stays_within_its_bound_of_the_integral():
    # The default count promises the exposure mean to 1e-4 of the depth; 1001 sub-samples stand in
    # for the integral over the exposure. The sample's small body passes wholly behind the front disk.
    params = CASES["sample"]
    t = grid(params, 201)
    depth = np.ptp(eclipsefit.model(t, params))
    assert depth > 0.9 * params["Fp"]
    for exposure in (0.005, 0.02, 0.08):
        default = eclipsefit.model(t, params, exposure=exposure)
        integral = eclipsefit.model(t, params, exposure=exposure, supersample=1001)
        assert np.max(np.abs(default - integral)) <= 1e-4 * depth


@pytest.mark.parametrize("options", [dict(), dict(ld=(0.4, 0.25), exposure=0.01, supersample=3)])
def test_derivatives_against_central_differences(options):
    params = CASES["sample"]
    c = contact_times(params)
    # Inside ingress, the flat bottom, inside egress and outside: away from the contacts' kinks.
    t = np.array([c[0] - 0.05, 0.5 * (c[0] + c[1]), 0.5 * (c[1] + c[2]), 0.3 * c[2] + 0.7 * c[3], c[3] + 0.05])
    _, columns = eclipsefit.model(t, params, derivatives=True, **options)
    for j, name in enumerate(NAMES):
        h = 1e-6 * max(1.0, abs(params[name]))
        up, down = dict(params), dict(params)
        up[name] += h
        down[name] -= h
        central = (eclipsefit.model(t, up, **options) - eclipsefit.model(t, down, **options)) / (2 * h)
        scale = max(1.0, np.max(np.abs(central)))
        assert np.max(np.abs(columns[j] - central)) < 2e-5 * scale, name
    assert np.max(np.abs(columns[NAMES.index("Rp")])) > 0.1  # the eclipse depends on Rp here


def test_sequence_and_dict_give_the_same():
    t = grid(SAMPLE, 50)
    as_list = [SAMPLE[k] for k in NAMES]
    reference = eclipsefit.model(t, SAMPLE)
    assert same_bits(eclipsefit.model(t, as_list), reference)
    assert same_bits(eclipsefit.model(t, np.array(as_list)), reference)
    assert same_bits(eclipsefit.model(list(t), tuple(as_list)), reference)


def test_empty_times():
    flux, columns = eclipsefit.model(np.array([]), SAMPLE, derivatives=True)
    assert flux.shape == (0,) and columns.shape == (8, 0)


def test_the_inputs_stay_as_they_were():
    t = grid(SAMPLE, 20)
    kept = t.copy()
    params = dict(SAMPLE)
    eclipsefit.model(t, params, ld=(0.4, 0.25), exposure=0.01, derivatives=True)
    assert np.array_equal(t, kept) and params == SAMPLE


def test_threads_give_the_same_values():
    # The GIL is released during the computation; evaluations on several threads at once must not
    # disturb each other.
    t = grid(SAMPLE, 2000)
    expected = eclipsefit.model(t, SAMPLE, ld=(0.4, 0.25), exposure=0.01)
    results = [None] * 4

    def run(i):
        results[i] = eclipsefit.model(t, SAMPLE, ld=(0.4, 0.25), exposure=0.01)

    threads = [threading.Thread(target=run, args=(i,)) for i in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert all(same_bits(r, expected) for r in results)


def with_param(name, value):
    params = dict(SAMPLE)
    params[name] = value
    return params


T = np.linspace(2.0, 3.5, 10)
ARGUMENT_ERRORS = [
    (dict(t=np.zeros((2, 3))), ValueError, "t:"),
    (dict(t="2.0"), TypeError, "t:"),
    (dict(t=None), TypeError, "t:"),
    (dict(t=np.array(["a", "b"])), TypeError, "t:"),
    (dict(t=np.array([1 + 2j])), TypeError, "t:"),
    (dict(params=[1.0] * 7), ValueError, "params:"),
    (dict(params=np.ones((2, 4))), ValueError, "params:"),
    (dict(params=3.0), TypeError, "params:"),
    (dict(params={k: v for k, v in SAMPLE.items() if k != "Rp"}), ValueError, "params: es fehlt Rp"),
    (dict(params=dict(SAMPLE, rp=0.1)), ValueError, "params: unbekannter Parameter 'rp'"),
    (dict(params=with_param("v", float("nan"))), ValueError, "params['v']"),
    (dict(params=with_param("Fp", "0.3")), TypeError, "params['Fp']"),
    (dict(params=[1, 2, 3, 4, 5, 6, 7, float("inf")]), ValueError, "params[7] (a)"),
    (dict(ld=(0.4,)), ValueError, "ld:"),
    (dict(ld=0.4), TypeError, "ld:"),
    (dict(ld=(0.4, "x")), TypeError, "ld[1] (u2)"),
    (dict(ld=(1.5, 0.0)), ValueError, "ld: (1.5, 0.0) ergibt"),
    (dict(ld=(3.0, -2.1)), ValueError, "ld:"),  # negative at the vertex only, 0.1 at the limb
    (dict(exposure=0.0), ValueError, "exposure:"),
    (dict(exposure=-0.1), ValueError, "exposure:"),
    (dict(exposure=float("inf")), ValueError, "exposure:"),
    (dict(exposure="0.1"), TypeError, "exposure:"),
    (dict(supersample=3), ValueError, "supersample: wirkt nur zusammen mit exposure"),
    (dict(exposure=0.01, supersample=4), ValueError, "supersample: 4 ist gerade"),
    (dict(exposure=0.01, supersample=0), ValueError, "supersample:"),
    (dict(exposure=0.01, supersample=1003), ValueError, "supersample:"),
    (dict(exposure=0.01, supersample=3.0), TypeError, "supersample:"),
    (dict(derivatives="yes"), TypeError, "derivatives:"),
]


@pytest.mark.parametrize("change,error,text", ARGUMENT_ERRORS)
def test_argument_errors_name_the_argument(change, error, text):
    arguments = dict(t=T, params=SAMPLE)
    arguments.update(change)
    with pytest.raises(error) as raised:
        eclipsefit.model(**arguments)
    assert str(raised.value).startswith(text.split(" ")[0]) and text in str(raised.value)


def test_a_profile_that_just_stays_non_negative_is_taken():
    # I(mu) = 1 - u1 x - u2 x^2 with u1 + u2 = 1 is 0 at the limb, not below.
    flux = eclipsefit.model(T, SAMPLE, ld=(0.7, 0.3))
    assert flux.shape == T.shape


def test_docstrings_give_shapes_units_and_defaults():
    for function in (eclipsefit.model, eclipsefit.read):
        doc = function.__doc__
        assert "shape (N,)" in doc and "Default" in doc and "Returns" in doc
    assert "(8, N)" in eclipsefit.model.__doc__ and "time unit" in eclipsefit.model.__doc__
