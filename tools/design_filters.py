#!/usr/bin/python3
"""Designs the built-in FIR filters of the software receiver and writes
dsp/filter_tables.cpp.

Run with a Python that has numpy and scipy (Debian: python3-scipy):
    /usr/bin/python3 tools/design_filters.py [--check]
The generated table is committed; the build does not need this script.
Every design is checked against its figures before anything is written.
"""
import math
import os
import sys

import numpy as np
from scipy import signal

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dsp", "filter_tables.cpp")


def response(h, f, fs):
    w = 2 * np.pi * np.asarray(f, dtype=float) / fs
    n = np.arange(len(h))
    return np.exp(-1j * np.outer(w, n)) @ np.asarray(h, dtype=float)


def db(x):
    return 20 * np.log10(np.maximum(np.abs(x), 1e-30))


def remez_lp(taps, fs, fpass, f3, fstop, wpass=1.0, wstop=1.0, w3=1.0, half=20.0):
    """Low-pass with a flat band to fpass, -3 dB pinned near f3 and a stop band from fstop."""
    bands = [0, fpass, f3 - half, f3 + half, fstop, fs / 2]
    desired = [1.0, 10 ** (-3 / 20), 0.0]
    return signal.remez(taps, bands, desired, weight=[wpass, w3, wstop], fs=fs, maxiter=200)


def firls_lp(taps, fs, fpass, f3, fstop, wpass=1.0, wstop=1.0, w3=1.0, half=20.0):
    bands = [0, fpass, f3 - half, f3 + half, fstop, fs / 2]
    desired = [1, 1, 10 ** (-3 / 20), 10 ** (-3 / 20), 0, 0]
    return signal.firls(taps, bands, desired, weight=[wpass, w3, wstop], fs=fs)


def modulate(lp, f0, fs, func):
    n = np.arange(len(lp)) - (len(lp) - 1) / 2
    return 2 * lp * func(2 * np.pi * f0 / fs * n)


def quantise(h, gain, bits=14):
    """Symmetric coefficients as multiples of 2^-bits with the given DC gain."""
    scale = 2 ** bits
    h = h / np.sum(h) * gain
    q = np.round(h * scale)
    target = int(round(gain * scale))
    if target % 2:
        target += 1 if gain * scale > target else -1
    diff = target - int(np.sum(q))
    mid = len(q) // 2
    # Spread the rounding remainder over the middle pair to keep symmetry.
    q[mid - 1] += diff // 2
    q[mid] += diff // 2
    return q / scale


def eq_design(taps, fs, points_db):
    """Equaliser through (frequency, dB) points, piecewise linear in dB."""
    fx = np.array([p[0] for p in points_db], dtype=float)
    gx = np.array([p[1] for p in points_db], dtype=float)
    grid = np.linspace(0, fs / 2, 326)
    amp = 10 ** (np.interp(grid, fx, gx) / 20)
    bands, desired = [], []
    for i in range(len(grid) - 1):
        bands += [grid[i], grid[i + 1]]
        desired += [amp[i], amp[i + 1]]
    h = signal.firls(taps, bands, desired, fs=fs)
    return h / np.sum(h)  # 0 dB at DC exactly


FS_IQ = 650000.0
FS_MPX = 162500.0
FS_RDS = 12500.0

filters = {}

# IF low-passes (64 symmetric taps plus a trailing zero, multiples of 2^-14).
if100 = remez_lp(64, FS_IQ, 94750, 107250, 133000, wpass=1, wstop=6, w3=4, half=300)
if200 = remez_lp(64, FS_IQ, 198750, 211250, 237000, wpass=1, wstop=6, w3=4, half=300)
filters["kIf100"] = np.append(quantise(if100, 0.9636), 0.0)
filters["kIf200"] = np.append(quantise(if200, 0.9637), 0.0)

# Decimation filters.
dec1 = remez_lp(61, FS_IQ, 86750, 107000, 148500, wpass=1, wstop=4, w3=2, half=500)
filters["kMpxDec1"] = dec1 / np.sum(dec1)
dec2 = remez_lp(61, FS_IQ / 2, 62600, 68750, 80750, wpass=1, wstop=6, w3=4, half=150)
filters["kMpxDec2"] = dec2 / np.sum(dec2) * 1.0006

# L+R and L-R low-pass.
lpf15 = remez_lp(451, FS_MPX, 14760, 15300, 16410, wpass=1, wstop=10, w3=0.5, half=10)
filters["kLpf15"] = lpf15 / np.sum(lpf15)

# Band-passes as modulated low-pass prototypes.
def bandpass(taps, lo, hi, lo3, hi3, lo60, hi60, wstop=6, w3=4, pin=20):
    f0 = (lo + hi) / 2
    half = (hi - lo) / 2
    half3 = ((hi3 - lo3) / 2)
    half60 = min(f0 - lo60, hi60 - f0)
    lp = remez_lp(taps, FS_MPX, half, half3, half60, wpass=1, wstop=wstop, w3=w3, half=min(pin, (half3 - half) / 4))
    return lp, f0

lp2353, f2353 = bandpass(451, 23075, 52900, 22475, 53525, 21200, 54800, wstop=10, pin=5)
filters["kBpf2353"] = modulate(lp2353, f2353, FS_MPX, np.cos)
lp57, f57 = bandpass(223, 55850, 58150, 54860, 59140, 52820, 61190)
filters["kBpf57"] = modulate(lp57, f57, FS_MPX, np.cos)
lp19, f19 = bandpass(551, 18940, 19060, 18675, 19325, 17705, 20290, wstop=30, w3=1, pin=2)
bpf19 = modulate(lp19, 19000.0, FS_MPX, np.cos)
bpf19h = modulate(lp19, 19000.0, FS_MPX, np.sin)
g19 = abs(response(bpf19, [19000.0], FS_MPX)[0])
filters["kBpf19"] = bpf19 / g19
filters["kBpf19H"] = bpf19h / g19

# RDS filters.
rdsdecf = firls_lp(43, FS_MPX, 1500, 3800, 10800, wpass=1, wstop=20, w3=4, half=100)
filters["kRdsDecf"] = rdsdecf / np.sum(rdsdecf)
# Before decimation by 13 to 12.5 kHz: whatever lies within 2.4 kHz of a
# multiple of 12.5 kHz folds onto the RDS band, so everything from 10.1 kHz up
# is stopped by at least 60 dB (the L-R band, the pilot's harmonics, the
# upper sidebands); the RDS band itself stays flat.
rds1625 = signal.remez(63, [0, 2400, 10100, FS_MPX / 2], [1, 0], weight=[1, 20], fs=FS_MPX)
filters["kRdsDecf1625"] = rds1625 / np.sum(rds1625)
rrc = firls_lp(31, FS_RDS, 400, 1250, 2550, wpass=1, wstop=30, w3=4, half=40)
filters["kRdsRrc"] = rrc / np.sum(rrc) * 2.2329

# Equalisers matched to the IF filters.
filters["kIqComp100"] = eq_design(141, FS_MPX, [(0, 0), (10000, 0.1), (19000, 0.27), (38000, 0.33),
                                                (50000, 0.38), (57000, 0.77), (60000, 0.8), (81250, 0.8)])
filters["kIqComp200"] = eq_design(141, FS_MPX, [(0, 0), (19000, 0.03), (38000, 0.06), (50000, 0.11),
                                                (57000, 0.0), (60000, -0.14), (81250, -0.14)])


def report():
    ok = True

    def check(name, cond, text):
        nonlocal ok
        print(("ok  " if cond else "BAD ") + name + ": " + text)
        ok = ok and cond

    def lowpass(name, fs, fp, f3, f60, dc):
        h = filters[name]
        f = np.linspace(0, fs / 2, 20001)
        a = db(response(h, f, fs))
        peak = a.max()
        ripple = peak - a[f <= fp].min()
        stop = peak - a[f >= f60].max()
        cross = f[np.argmax(a < peak - 3)]
        check(name, ripple <= 0.1 and stop >= 60 and abs(cross - f3) <= 0.05 * f3 and abs(np.sum(h) - dc) < 2e-4,
              "ripple %.3f dB, stop %.1f dB, -3 dB at %.0f Hz, dc %.5f" % (ripple, stop, cross, np.sum(h)))

    lowpass("kIf100", FS_IQ, 94750, 107250, 133000, 0.9636)
    lowpass("kIf200", FS_IQ, 198750, 211250, 237000, 0.9637)
    lowpass("kMpxDec1", FS_IQ, 86750, 107000, 148500, 1.0)
    lowpass("kMpxDec2", FS_IQ / 2, 62600, 68750, 80750, 1.0006)
    lowpass("kLpf15", FS_MPX, 14760, 15300, 16410, 1.0)

    def bandp(name, lo, hi, lo3, hi3, lo60, hi60):
        h = filters[name]
        f = np.linspace(0, FS_MPX / 2, 40001)
        a = db(response(h, f, FS_MPX))
        peak = a.max()
        inband = (f >= lo) & (f <= hi)
        ripple = peak - a[inband].min()
        stop = peak - a[(f <= lo60) | (f >= hi60)].max()
        above = f[a >= peak - 3]
        check(name, ripple <= 0.1 and stop >= 60 and abs(above.min() - lo3) <= 0.05 * lo3
              and abs(above.max() - hi3) <= 0.05 * hi3,
              "ripple %.3f dB, stop %.1f dB, -3 dB %.0f-%.0f Hz" % (ripple, stop, above.min(), above.max()))

    bandp("kBpf2353", 23075, 52900, 22475, 53525, 21200, 54800)
    bandp("kBpf57", 55850, 58150, 54860, 59140, 52820, 61190)
    bandp("kBpf19", 18940, 19060, 18675, 19325, 17705, 20290)
    f = np.linspace(18700, 19300, 61)
    h1 = response(filters["kBpf19"], f, FS_MPX)
    h2 = response(filters["kBpf19H"], f, FS_MPX)
    ph = np.degrees(np.angle(h2 / h1))
    check("kBpf19H", np.all(np.abs(ph + 90) < 0.05) and np.all(np.abs(db(h2) - db(h1)) < 0.01),
          "phase %.3f..%.3f deg" % (ph.min(), ph.max()))

    def rdslp(name, fs, points, dc):
        h = filters[name]
        f = np.linspace(0, fs / 2, 20001)
        a = db(response(h, f, fs))
        text = []
        good = abs(np.sum(h) - dc) < 1e-4
        for freq, level in points:
            if level == -3:
                cross = f[np.argmax(a - a[0] < -3)]
                good = good and abs(cross - freq) <= 0.05 * freq
                text.append("-3 dB at %.0f" % cross)
            else:
                worst = (a[f >= freq] - a[0]).max()
                good = good and worst <= level
                text.append("<= %.1f dB above %.0f" % (worst, freq))
        check(name, good, ", ".join(text) + ", dc %.4f" % np.sum(h))

    rdslp("kRdsDecf", FS_MPX, [(3800, -3), (10800, -40)], 1.0)
    rdslp("kRdsDecf1625", FS_MPX, [(4600, -3), (10100, -60)], 1.0)
    rdslp("kRdsRrc", FS_RDS, [(1250, -3), (2330, -20), (2550, -40)], 2.2329)

    def eq(name, points):
        h = filters[name]
        got = db(response(h, [p[0] for p in points], FS_MPX))
        err = np.abs(got - np.array([p[1] for p in points]))
        check(name, err.max() <= 0.03, " ".join("%.0f:%.3f" % (p[0], g) for p, g in zip(points, got)))

    eq("kIqComp100", [(0, 0), (10000, 0.1), (19000, 0.27), (38000, 0.33), (50000, 0.38), (57000, 0.77),
                      (60000, 0.8), (70000, 0.8), (81000, 0.8)])
    eq("kIqComp200", [(0, 0), (38000, 0.06), (50000, 0.11), (57000, 0.0), (60000, -0.14), (75000, -0.14)])
    return ok


def write():
    lines = [
        "// Generated by tools/design_filters.py: do not edit by hand.",
        "// Coefficients of the built-in filters of the software receiver.",
        '#include "dsp/filter_tables.h"',
        "",
        "namespace zk::dsp::tables {",
        "",
    ]
    for name, h in filters.items():
        lines.append("const float %s[%d] = {" % (name, len(h)))
        vals = ["%.9g" % v for v in h]
        vals = [v + ("f" if ("." in v or "e" in v) else ".0f") for v in vals]
        for i in range(0, len(vals), 6):
            lines.append("    " + ", ".join(vals[i:i + 6]) + ",")
        lines.append("};")
        lines.append("")
    lines.append("}  // namespace zk::dsp::tables")
    with open(OUT, "w") as fh:
        fh.write("\n".join(lines) + "\n")
    print("wrote", os.path.normpath(OUT))


if __name__ == "__main__":
    good = report()
    if "--check" in sys.argv:
        sys.exit(0 if good else 1)
    if not good and "--force" not in sys.argv:
        print("designs do not meet their figures; nothing written (use --force to write anyway)")
        sys.exit(1)
    write()
