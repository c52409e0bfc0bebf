#!/usr/bin/env python3
"""Model evaluations per second from Python, run by hand (never by the tests):

    PYTHONPATH=build/python /usr/bin/python3 bench/python_model_bench.py

A transit as batman's benchmark times it: 100 points, quadratic limb darkening, one core. In this
model the front disk (radius 1) is the planet and the star is the occulted body behind it: a radius
ratio of 0.1 is Rp = 10, an impact parameter of 0.3 stellar radii is p = 3 (both in planet radii).
The module computes on the calling thread only; each figure is the best of five runs of about a
second.
"""

import time

import numpy as np

import eclipsefit

PARAMS = dict(t0=0.0, v=20.0, p=3.0, Rp=10.0, Fs=0.0, Fp=1.0, m=0.0, a=0.0)
LD = (0.1, 0.3)
T = np.linspace(-0.7, 0.7, 100)  # hours; first to fourth contact at about -0.52 and 0.52


def rate(call):
    best = 0.0
    for _ in range(5):
        count, start = 0, time.perf_counter()
        while time.perf_counter() - start < 1.0:
            for _ in range(100):
                call()
            count += 100
        best = max(best, count / (time.perf_counter() - start))
    return best


def main():
    flux = eclipsefit.model(T, PARAMS, ld=LD)
    assert 0.985 < flux.min() < 0.995 and flux.max() == 1.0, "the points cover the transit"
    cases = [
        ("100 points, quadratic limb darkening", lambda: eclipsefit.model(T, PARAMS, ld=LD)),
        ("the same with the 8 derivative columns", lambda: eclipsefit.model(T, PARAMS, ld=LD, derivatives=True)),
        ("uniform disks", lambda: eclipsefit.model(T, PARAMS)),
        ("limb darkening, 2-min exposure, 3 sub-samples",
         lambda: eclipsefit.model(T, PARAMS, ld=LD, exposure=2 / 60, supersample=3)),
    ]
    for name, call in cases:
        print(f"{name:50s} {rate(call):10.0f} models/s")


if __name__ == "__main__":
    main()
