"""eclipsefit.timings: every epoch of an ephemeris timed on its own from Python. A TESS-like sector
made here (27 days at 2 minutes, a day's gap, 15 transits of a uniform star by the lens formula,
noise 1e-3, offsets of up to 40 s): every epoch in the table with its injected mid-time within
3 spreads in at least 95 % of the epochs over three noise draws, the refit within 3 of its errors
of the injected times' weighted line; an eclipsing binary's primaries and secondaries; the same
table for any thread count; the refusals of its arguments."""

import numpy as np
import pytest

import eclipsefit

START, PERIOD = 1500.0, 1.7
T0 = START + 0.735 + 7 * PERIOD


def hidden(d, r):
    """The fraction of a uniform unit disk's light a dark disk of radius r at distance d hides."""
    d = np.asarray(d, dtype=float)
    out = np.zeros_like(d)
    out[d <= 1 - r] = r * r
    out[d <= r - 1] = 1
    part = (d > abs(1 - r)) & (d < 1 + r)
    dp = d[part]
    a = np.arccos((dp * dp + r * r - 1) / (2 * dp * r))
    b = np.arccos((dp * dp + 1 - r * r) / (2 * dp))
    area = r * r * a + b - 0.5 * np.sqrt((-dp + r + 1) * (dp + r - 1) * (dp - r + 1) * (dp + r + 1))
    out[part] = area / np.pi
    return out


def light(t, mids, duration, b, k, share):
    flux = np.ones_like(t)
    half = np.sqrt((1 + k) ** 2 - b * b)
    for mid in mids:
        x = (t - mid) / (duration / 2) * half
        flux -= share * hidden(np.sqrt(x * x + b * b), k)
    return flux


def sector(seed):
    rng = np.random.default_rng(seed)
    epochs = np.arange(-7, 9)
    mids = T0 + epochs * PERIOD + rng.uniform(-40, 40, epochs.size) / 86400
    t = START + np.arange(27 * 720) / 720
    t = t[(t < START + 13.9) | (t >= START + 14.9)]
    f = light(t, mids, 0.1, 0.3, 0.1, 1) + rng.normal(0, 1e-3, t.size)
    truth = {int(e): m for e, m in zip(epochs, mids) if e != 1}
    return t, f, np.full(t.size, 1e-3), truth


def test_sector_every_transit_timed_and_the_ephemeris_recovered():
    epochs = within = 0
    for seed in (1, 2, 3):
        t, f, e, truth = sector(seed)
        r = eclipsefit.timings(t, f, e, ephemeris=(T0, PERIOD), kind="transit", time_system="btjd", count=60,
                               seed=7, threads=2)
        table = r["table"]
        assert r["left_out"] == [] or all(reason == "campaign_failed" for _, _, reason in r["left_out"])
        assert len(table["epoch"]) >= len(truth) - 1
        assert set(table["epoch"].tolist()) <= set(truth)
        assert all(k == "primary" for k in table["kind"])
        for epoch in truth:
            epochs += 1
            rows = np.flatnonzero(table["epoch"] == epoch)
            if rows.size and abs(table["t0"][rows[0]] - truth[epoch]) <= 3 * table["t0_spread"][rows[0]]:
                within += 1
        # O-C against the given ephemeris, in seconds.
        expected = T0 + table["epoch"].astype(np.longdouble) * PERIOD
        np.testing.assert_allclose((table["t0"] - expected) * 86400, table["oc_s"], atol=1e-6)
        # The refit against the injected times' weighted straight line.
        x = table["epoch"].astype(float)
        y = np.array([truth[k] for k in table["epoch"]]) - T0 - x * PERIOD
        w = 1 / table["t0_spread"].astype(float) ** 2
        slope, intercept = np.polyfit(x, y, 1, w=np.sqrt(w))
        refit = r["refit"]
        assert refit["fitted"]
        assert abs(refit["period"] - (PERIOD + slope)) <= 3 * refit["period_error"]
        assert abs(refit["t0"] - (T0 + intercept)) <= 3 * refit["t0_error"]
    assert within >= 0.95 * epochs, (within, epochs)


def test_eclipsing_binary_gives_primaries_and_secondaries_and_threads_change_nothing():
    rng = np.random.default_rng(5)
    t0, period = 2459000.3, 0.8
    t = np.concatenate([np.arange(t0 + c * period - 0.2, t0 + c * period + 0.2, 60 / 86400) for c in (2, 5.5, 9)])
    mids = t0 + np.arange(0, 12) * period
    f = (light(t, mids, 0.09, 0.2, 0.8, 0.7) + light(t, mids + period / 2, 0.09, 0.2, 1.25, 0.3) - 1
         + rng.normal(0, 2e-3, t.size))
    one = eclipsefit.timings(t, f, None, ephemeris=(t0, period), time_system="jd", secondary=True, count=40,
                             seed=3, threads=1)
    four = eclipsefit.timings(t, f, None, ephemeris=(t0, period), time_system="jd", secondary=True, count=40,
                              seed=3, threads=4)
    table = one["table"]
    assert list(zip(table["epoch"].tolist(), table["kind"])) == [(2, "primary"), (5, "secondary"), (9, "primary")]
    for key in ("t0", "t0_spread", "oc_s", "chi2nu"):
        np.testing.assert_array_equal(table[key], four["table"][key])
    for epoch, kind, t0_, spread in zip(table["epoch"], table["kind"], table["t0"], table["t0_spread"]):
        truth = t0 + (epoch + (0.5 if kind == "secondary" else 0)) * period
        assert abs(t0_ - truth) <= 3 * spread


def test_shared_shape_holds_the_folded_fit():
    t, f, e, truth = sector(4)
    r = eclipsefit.timings(t, f, e, ephemeris=(T0, PERIOD), kind="transit", time_system="btjd", count=30, seed=2,
                           shared_shape=True)
    assert len(r["shared"]) == 1 and r["shared"][0]["completed"]
    assert len(r["table"]["epoch"]) >= 14


@pytest.mark.parametrize("options, error", [
    ({}, TypeError),
    ({"ephemeris": (1.0,)}, ValueError),
    ({"ephemeris": (1.0, -2.0)}, ValueError),
    ({"ephemeris": (1.0, 2.0), "kind": "bedeckung"}, ValueError),
    ({"ephemeris": (1.0, 2.0), "secondary_phase": 1.0}, ValueError),
    ({"ephemeris": (1.0, 2.0), "epoch_window": 0}, ValueError),
    ({"ephemeris": (1.0, 2.0), "colour": "red"}, TypeError),
])
def test_refusals(options, error):
    t = np.linspace(0, 1, 50)
    with pytest.raises(error):
        eclipsefit.timings(t, np.ones(50), None, **options)


# The options timings() shares with fit() are refused as fit() refuses them, with its texts.
@pytest.mark.parametrize("options, error, message", [
    ({"threads": 0}, ValueError, "threads: 0 ist kleiner als 1"),
    ({"threads": -3}, ValueError, "threads: -3 ist kleiner als 1"),
    ({"threads": 2**31}, ValueError, "threads: 2147483648 ist zu groß"),
    ({"seed": -1}, ValueError, "seed: -1 liegt nicht zwischen 0 und 18446744073709551615"),
    ({"method": "bootstrap"}, ValueError, "method: 'bootstrap' ist keines der Verfahren"),
    ({"method": 3}, TypeError, "method: ein Verfahren als str erwartet, nicht int"),
])
def test_shared_options_refused_as_fit_refuses_them(options, error, message):
    t = np.linspace(0, 1, 50)
    with pytest.raises(error) as timed:
        eclipsefit.timings(t, np.ones(50), None, ephemeris=(0.5, 2.0), **options)
    with pytest.raises(error) as fitted:
        eclipsefit.fit(t, np.ones(50), None, **options)
    assert message in str(timed.value)
    assert str(timed.value) == str(fitted.value)
