#!/usr/bin/env python3
"""Writes the golden cases' small measurement files into inputs/ (run once; the files are kept in
the repository, so that the cases never depend on this script's arithmetic). Each is a sampled
eclipse of the program's kind (unit front disk, small body of radius rp passing behind it at
impact p and speed v) with Gaussian noise from a fixed seed, in the layouts observers bring:
detector counts with ";", JD with a header and no errors, BTJD with commas, MJD with tabs, and
a table for the FITS light curve the harness writes with cfitsio (golden_fits_fixture)."""
import math
import os
import random

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inputs")


def seen(t, t0, v, p, rp):
    s = (t - t0) * v
    d = math.sqrt(p * p + s * s)
    if d <= 1 - rp:
        return 0.0
    if d >= 1 + rp:
        return 1.0
    c1 = (d * d + rp * rp - 1) / (2 * d * rp)
    c2 = (d * d + 1 - rp * rp) / (2 * d)
    area = (rp * rp * math.acos(c1) + math.acos(c2)
            - 0.5 * math.sqrt((-d + rp + 1) * (d + rp - 1) * (d - rp + 1) * (d + rp + 1)))
    return 1 - area / (math.pi * rp * rp)


def curve(n, start, span, t0, fs, fp, sigma, seed):
    rng = random.Random(seed)
    rows = []
    for i in range(n):
        t = start + span * i / (n - 1)
        rows.append((t, fs + fp * seen(t, t0, 11.24, 0.72, 0.0707) + rng.gauss(0, sigma)))
    return rows


def write(name, text, newline="\n"):
    with open(os.path.join(HERE, name), "w", newline="") as f:
        f.write(text.replace("\n", newline))


# Detector counts, 300 points over 0.4 h.
rows = curve(300, 2.0, 0.4, 2.2, 20000, 40000, 300, 11)
write("zaehlungen.csv", "".join("%.6f;%.1f;300\n" % r for r in rows), "\r\n")

# JD, a comment and a header line, no errors (from the scatter), 250 points.
day = 2457926.5
rows = curve(250, 21.1, 0.5, 21.33336, 0, 0.3926, 0.01, 12)
write("ereignis_jd.txt", "# mutual event, times JD (UTC)\nJD flux\n" +
      "".join("%.8f  %.6f\n" % (day + t / 24, f) for t, f in rows))

# BTJD with commas and errors, 250 points.
day = 1683.5
rows = curve(250, 14.0, 0.4, 14.2, 0, 0.3926, 0.01, 13)
write("tess_btjd.csv", "btjd,flux,flux_err\n" +
      "".join("%.8f,%.6f,0.01\n" % (day + t / 24, f) for t, f in rows))

# MJD with tabs and errors, 600 points over 1.2 h, for --time mjd and --window.
day = 57926.5
rows = curve(600, 11.4, 1.2, 12.0, 0, 0.3926, 0.01, 14)
write("mjd.tsv", "mjd\tflux\terr\n" +
      "".join("%.8f\t%.6f\t0.01\n" % (day + t / 24, f) for t, f in rows))

# The FITS light curve's table: BTJD, flux (PDCSAP; SAP is 0.98 of it), error, QUALITY.
day = 1683.5
rows = curve(300, 13.7, 1.0, 14.2, 0, 4700, 40, 15)
lines = []
for i, (t, f) in enumerate(rows):
    quality = 1024 if i in (3, 4) else 0
    flux = "nan" if i == 100 else "%.4f" % (f + 12000 - 4700)
    lines.append("%.8f %s 40 %d\n" % (day + t / 24, flux, quality))
write("lc.fits.tsv", "".join(lines))

# Refused files.
write("dezimalkomma.txt", "1.0 0,5\n")
write("leerzeichen.csv", "1.0;0.5;0.01\r\n1.1; 0.5;0.01\r\n")
write("leer.csv", "")

# The sample and one point more whose error is so large (sqrt(LDBL_MAX) / 2.75) that the square of
# its residual overflows when its variation falls in the outermost band: some fit's chi² is
# infinite and the campaign fails there (the seed of the case is one for which that happens).
with open(os.path.join(os.path.dirname(os.path.dirname(HERE)), "..", "data",
                       "messdaten_2014-04-21.csv"), "rb") as f:
    sample = f.read()
with open(os.path.join(HERE, "riesig.csv"), "wb") as f:
    f.write(sample + b"3.40000;0.39260;3.96e2465\r\n")

# A result file from before, which the evaluation appends to.
with open(os.path.join(HERE, "vorher_res.txt"), "wb") as f:
    f.write("Ergebnisse von früher\r\n\r\n".encode("cp1252"))

# The same eclipse (t0 2.75 h) in minutes with a model column, in seconds and in days, with
# blanks between the columns and no errors.
rows = curve(300, 2.5, 0.5, 2.75, 0, 0.3926, 0.01, 16)
write("minuten.dat", "% minute flux model\n" +
      "".join("%.5f\t%.6f\t%.6f\n" % (t * 60, f, seen(t, 2.75, 11.24, 0.72, 0.0707) * 0.3926)
              for t, f in rows))
write("sekunden.txt", "".join("%.3f %.6f\n" % (t * 3600, f) for t, f in rows))
write("tage.txt", "".join("%.9f %.6f 0.01\n" % (t / 24, f) for t, f in rows))

# Hours and flux with a header, no errors: the window's two-column layout (errors from the scatter).
write("zwei_spalten.txt", "time_h flux\n" + "".join("%.6f %.6f\n" % r for r in rows))

# A FITS light curve without its PDCSAP_FLUX column (written by golden_fits_fixture), and a file
# named .fits that is none.
with open(os.path.join(HERE, "lc.fits.tsv")) as f:
    write("ohne_pdcsap.fits.tsv", "# leave out PDCSAP_FLUX\n" + f.read())
write("kaputt.fits", "SIMPLE  = nonsense\n")

# A video-timing CSV (PyMovie-like: comments, a header, frame numbers, bracketed UT stamps, the
# signal and further numbers): a point-like star occulted from D to R, 25 frames per second, each
# frame integrating over its 0.04 s; the stamps are made from whole ten-thousandths of a second.
rng = random.Random(17)
first, step = 3 * 36000000 + 25 * 600000, 400  # 03:25:00.0000, 0.04 s
d, r = 12310.6718, 12320.0418
lines = ["# PyMovie-like output", "# source: occultation.avi",
         "FrameNum,timeInfo,signal-target,appsum-target,avgbkg-target"]
for i in range(600):
    stamp = first + i * step
    t = stamp / 10000.0
    hidden = max(0.0, min(t + 0.02, r) - max(t - 0.02, d)) / 0.04
    signal = 1000 * (1 - 0.8 * hidden) + rng.gauss(0, 30)
    clock = "%02d:%02d:%02d.%04d" % (stamp // 36000000, stamp // 600000 % 60, stamp // 10000 % 60, stamp % 10000)
    lines.append("%d.0,[%s],%.2f,%.1f,12.50" % (100 + i, clock, signal, signal + 480.5))
write("video_pymovie.csv", "\n".join(lines) + "\n")

# Epoch series: BTJD at a 10-s cadence within +-0.3 h of each eclipse of a period of 0.9 d
# (21.6 h) from t0 = 3 h after the day's start; epoch 2 cut 5 min after its middle, epoch 3 with
# five points only. The second file adds the secondaries at phase 0.5, of a third of the depth.
day = 1700.5
rng = random.Random(17)
lines = []
for k in range(4):
    mid = 3.0 + 21.6 * k
    for i in range(-108, 109):
        t = mid + i / 360
        if k == 2 and i > 30 or k == 3 and abs(i) > 2:
            continue
        f = 0.3926 * seen(t, mid, 11.24, 0.72, 0.0707) + rng.gauss(0, 0.01)
        lines.append("%.8f,%.6f,0.01\n" % (day + t / 24, f))
write("epochen_btjd.csv", "btjd,flux,flux_err\n" + "".join(lines))
rng = random.Random(18)
lines = []
for k in range(2):
    for phase, fp in ((0.0, 0.3926), (0.5, 0.1309)):
        mid = 3.0 + 21.6 * (k + phase)
        for i in range(-108, 109):
            t = mid + i / 360
            f = 1 - fp + fp * seen(t, mid, 11.24, 0.72, 0.0707) + rng.gauss(0, 0.01)
            lines.append("%.8f,%.6f,0.01\n" % (day + t / 24, f))
write("epochen_eb.csv", "btjd,flux,flux_err\n" + "".join(lines))
