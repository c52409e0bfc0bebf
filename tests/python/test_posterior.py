"""eclipsefit.fit with method="posterior": the same numbers and draws as batch mode's JSON line and
--samples file for the same options (noise, priors), the draws as a numpy array with their column
names, and the refusals of the posterior's options named as batch mode names them."""

import json
import os
import subprocess

import numpy as np
import pytest

import eclipsefit

PROGRAM = os.environ["ECLIPSEFIT_PROGRAM"]
SAMPLE = os.path.join(os.environ["ECLIPSEFIT_DATA_DIR"], "messdaten_2014-04-21.csv")


def test_the_draws_and_numbers_are_batch_modes(tmp_path):
    run = subprocess.run([PROGRAM, "--batch", SAMPLE, "--json", "--starts", "builtin", "--result",
                          str(tmp_path / "res.txt"), "--method", "posterior", "--noise", "white", "--prior",
                          "v=9±1", "--seed", "11", "--threads", "2", "--samples", str(tmp_path / "s.csv")],
                         cwd=tmp_path, capture_output=True, timeout=600)
    assert run.returncode == 0, run.stderr.decode()
    line = json.loads(run.stdout)
    rows = (tmp_path / "s.csv").read_bytes().decode("cp1252").split("\r\n")
    header = rows[0].split(",")
    draws = np.array([[np.longdouble(x) for x in r.split(",")[1:]] for r in rows[1:] if r])

    time, flux, error = eclipsefit.read(SAMPLE)[:3]
    result = eclipsefit.fit(time, flux, error, method="posterior", noise="white", prior="v=9±1", seed=11,
                            threads=3, starts="builtin")
    assert result["sample_names"] == header[1:] == ["t0", "v", "p", "Rp", "Fs", "Fp", "m", "a", "s"]
    samples = result["samples"]
    assert samples.dtype == np.longdouble and samples.shape == draws.shape
    assert samples.shape[0] == line["noise"]["posterior"]["samples"] > 1000
    # The file holds the shortest text of each long double: every bit survives.
    assert np.array_equal(samples, draws)
    assert result["parameters"] == line["parameters"]
    assert result["noise"]["posterior"] == line["noise"]["posterior"]
    assert result["noise"]["posterior"]["priors"] == ["v=9±1"]
    # The prior's pull is seen: v's median lies between the direct fit's and the prior's mean.
    direct_v = line["directFit"]["parameters"]["v"]
    median_v = float(np.median(samples[:, 1]))
    assert min(direct_v, 9) - 0.5 < median_v < max(direct_v, 9) + 0.5


@pytest.mark.parametrize("options, message", [
    (dict(method="posterior", noise="rot"), "noise: 'rot' ist keines der Rauschmodelle white, ou"),
    (dict(noise="white"), "noise: wirkt nur mit method=\"posterior\""),
    (dict(prior="v=9+-1"), "prior: wirkt nur mit --method posterior"),
    (dict(method="posterior", prior="v=9+-0"), "prior: \"v=9+-0\": die Breite ist nicht größer als 0"),
    (dict(method="posterior", prior=["v=1..2", "v=3+-1"]), "prior: v hat schon eine A-priori-Verteilung"),
    (dict(method="posterior", fix="v", prior="v=1..2"), "prior: v ist fest oder wird nicht angepasst"),
])
def test_the_posteriors_options_are_refused_as_batch_mode_refuses_them(options, message):
    time, flux, error = eclipsefit.read(SAMPLE)[:3]
    with pytest.raises(ValueError) as refused:
        eclipsefit.fit(time, flux, error, seed=1, **options)
    assert str(refused.value).startswith(message)
