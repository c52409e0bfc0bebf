#!/usr/bin/env python3
"""Writes the shipped sample measurements data/messdaten_2014-04-21.csv, or with
--synthetic FOLDER N, N light curves for tests (lichtkurve_0.csv ...), each from the model with
a mid-time and radius of its own and noise from a seed of its own, so the same N files come out
every time.

The fluxes come from the eclipse model with the program's default start values (the dimming of a
small disk passing behind the unit disk, plus the linear trend) and Gaussian noise from a fixed
seed, so that accepting every default fits the sample well. Lines are "time;flux;error" with CR LF.
"""
import math
import pathlib
import random
import sys

T0, V, P, RP, FS, FP, M, A = 2.75, 11.24, 0.72, 0.0707, 0.0, 0.3926, 0.025, 0.0
POINTS = 400
START, END = 2.00, 3.50  # hours UT: the time axis labels every half hour
ERROR = 0.01


def lens_area(d, r1, r2):
    """Overlap area of two circles of radii r1, r2 whose centres are d apart."""
    if d >= r1 + r2:
        return 0.0
    if d <= abs(r1 - r2):
        return math.pi * min(r1, r2) ** 2
    a1 = r1 * r1 * math.acos((d * d + r1 * r1 - r2 * r2) / (2 * d * r1))
    a2 = r2 * r2 * math.acos((d * d + r2 * r2 - r1 * r1) / (2 * d * r2))
    k = 0.5 * math.sqrt((-d + r1 + r2) * (d + r1 - r2) * (d - r1 + r2) * (d + r1 + r2))
    return a1 + a2 - k


def model_flux(t, t0=T0, rp=RP):
    x = t - t0
    d = math.hypot(P, x * V)
    covered = lens_area(d, 1.0, rp) / (math.pi * rp * rp)
    return FS + FP * (1.0 - covered) + x * x * A + x * M


def write_light_curve(out, seed, points, t0=T0, rp=RP):
    rng = random.Random(seed)
    lines = []
    for i in range(points):
        t = START + (END - START) * i / (points - 1)
        flux = model_flux(t, t0, rp) + rng.gauss(0.0, ERROR)
        lines.append(f"{t:.5f};{flux:.5f};{ERROR:.3f}")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--synthetic":
        folder = pathlib.Path(sys.argv[2])
        folder.mkdir(parents=True, exist_ok=True)
        for k in range(int(sys.argv[3])):
            # Near the default start values, so that a campaign with the defaults completes.
            write_light_curve(folder / f"lichtkurve_{k}.csv", seed=1000 + k, points=300,
                              t0=T0 + 0.004 * (k - 2), rp=RP + 0.0005 * (k - 2))
        return
    if len(sys.argv) != 1:
        sys.exit("usage: make_sample_data.py [--synthetic FOLDER N]")
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "messdaten_2014-04-21.csv"
    write_light_curve(out, seed=20140421, points=POINTS)


if __name__ == "__main__":
    main()
