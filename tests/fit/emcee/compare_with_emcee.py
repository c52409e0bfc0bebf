#!/usr/bin/env python3
"""The ensemble sampler against emcee (Debian's python3-emcee) on the same targets.

For each target the C++ driver runs our sampler and writes its chain and summary; emcee runs its own
stretch move (a = 2) on the same log posterior written here in numpy (the OU noise posterior by its
dense covariance matrix and numpy's factorisation, not a Kalman filter). Checked:
- the 16/50/84 % quantiles of every parameter agree within 4 combined Monte-Carlo standard errors,
  se(q) = sqrt(q (1 - q) / n_eff) / f(x_q), the density f(x_q) from the chain's own quantiles
  at q +- 0.05, n_eff = walkers x steps / tau of each sampler;
- our autocorrelation times equal emcee.autocorr.integrated_time (c = 5) on our own chain to 1e-8;
- power: the same comparison against emcee on a Gaussian 1.5 times wider fails (its 16 and 84 %
  points lie 0.5 sigma further out, about 9 combined standard errors).
Usage: compare_with_emcee.py SAMPLER_DRIVER WORK_DIRECTORY
"""
import logging
import os
import subprocess
import sys

try:
    import numpy as np
    import emcee
except ImportError as error:
    print(f"FAIL: {error}: scripts/install-test-deps.sh installs python3-emcee (Debian)")
    sys.exit(1)

MEAN = np.array([1.5, -2.0, 0.25, 10.0, 0.0, -0.75])
CHOLESKY = np.array([[1.0, 0, 0, 0, 0, 0], [0.8, 0.6, 0, 0, 0, 0], [-0.5, 0.3, 0.8, 0, 0, 0],
                     [0.2, -0.4, 0.1, 0.9, 0, 0], [0.0, 0.5, 0.5, 0.2, 0.7, 0],
                     [1.5, 0.0, -0.9, 0.3, 0.2, 0.4]])


def read_driver_output(path):
    info = {"parameters": [], "bounds": [], "points": []}
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "chain":
                break
            if words[0] == "parameter":
                info["parameters"].append([float(w) for w in words[2:]])
            elif words[0] == "bounds":
                info["bounds"].append([float(w) for w in words[1:]])
            elif words[0] == "point":
                info["points"].append([float(w) for w in words[1:]])
            else:
                info[words[0]] = words[1]
        chain = np.loadtxt(f)
    walkers, d = int(info["walkers"]), int(info["dimension"])
    info["chain"] = chain.reshape(-1, walkers, d)  # [step, walker, parameter]
    return info


def gaussian_log_prob(scale):
    inverse = np.linalg.inv(CHOLESKY * scale)

    def log_prob(x):  # x: (n, 6)
        z = (x - MEAN) @ inverse.T
        return -0.5 * np.sum(z * z, axis=1)
    return log_prob


def ou_log_prob(info):
    points = np.array(info["points"])
    t, sigma, r = points[:, 0], points[:, 1], points[:, 2]
    bounds = np.array(info["bounds"])
    lag = np.abs(t[:, None] - t[None, :])

    def log_prob(x):  # x: (n, 3) = ln s, ln A, ln tau
        result = np.full(len(x), -np.inf)
        inside = np.all((x >= bounds[:, 0]) & (x <= bounds[:, 1]), axis=1)
        if not np.any(inside):
            return result
        s, a, tau = np.exp(x[inside]).T
        c = (a ** 2)[:, None, None] * np.exp(-lag[None] / tau[:, None, None])
        c += np.einsum("k,ij->kij", s ** 2, np.diag(sigma ** 2))
        sign, logdet = np.linalg.slogdet(c)
        quadratic = np.einsum("i,ki->k", r, np.linalg.solve(c, np.broadcast_to(r, (len(c), len(r)))[..., None])[..., 0])
        value = -0.5 * (quadratic + logdet + len(r) * np.log(2 * np.pi))
        result[inside] = np.where(sign > 0, value, -np.inf)
        return result
    return log_prob


def quantile_table(samples, tau, walkers, steps):
    """Per parameter: (q16, q50, q84) and their standard errors."""
    table = []
    for j in range(samples.shape[1]):
        x = samples[:, j]
        n_eff = walkers * steps / tau[j]
        rows = []
        for q in (0.16, 0.5, 0.84):
            value = np.quantile(x, q)
            inverse_density = (np.quantile(x, q + 0.05) - np.quantile(x, q - 0.05)) / 0.1
            rows.append((value, inverse_density * np.sqrt(q * (1 - q) / n_eff)))
        table.append(rows)
    return table


def run_emcee(log_prob, centre, walkers, steps, discard, seed):
    rng = np.random.default_rng(seed)
    start = centre + 0.05 * rng.standard_normal((walkers, len(centre)))
    sampler = emcee.EnsembleSampler(walkers, len(centre), log_prob, vectorize=True,
                                    moves=emcee.moves.StretchMove(a=2.0))
    np.random.seed(seed)  # emcee draws from numpy's global state when no generator is given
    sampler.run_mcmc(start, steps, progress=False)
    tau = sampler.get_autocorr_time(discard=discard, quiet=True)
    return sampler.get_chain(discard=discard, flat=True), tau, np.mean(sampler.acceptance_fraction)


def compare(name, ours, emcee_run, walkers, steps):
    """Returns the lines of disagreement (empty when the samplers agree)."""
    our_samples = ours["chain"].reshape(-1, ours["chain"].shape[2])
    our_tau = np.array([p[0] for p in ours["parameters"]])
    their_samples, their_tau, their_acceptance = emcee_run
    a = quantile_table(our_samples, our_tau, walkers, steps)
    b = quantile_table(their_samples, their_tau, walkers, steps)
    bad = []
    print(f"{name}: acceptance ours {float(ours['acceptance']):.3f}, emcee {their_acceptance:.3f}")
    for j in range(len(a)):
        line = [f"  parameter {j}: tau ours {our_tau[j]:.1f} emcee {their_tau[j]:.1f};"]
        for (label, (x, sx), (y, sy)) in zip(("16%", "50%", "84%"), a[j], b[j]):
            combined = np.hypot(sx, sy)
            deviation = (x - y) / combined
            line.append(f"{label} {x:.5g}/{y:.5g} ({deviation:+.1f} se)")
            if not abs(deviation) <= 4:
                bad.append(f"{name} parameter {j} {label}: ours {x:.6g}, emcee {y:.6g}, {deviation:+.1f} se")
        print(" ".join(line))
    return bad


def main():
    logging.getLogger().setLevel(logging.ERROR)  # emcee's own "chain is shorter" warnings
    driver, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    failures = []
    for target, seed in (("gaussian", 11), ("ou", 12)):
        path = os.path.join(work, f"sampler_{target}.txt")
        subprocess.run([driver, target, str(seed), path], check=True)
        ours = read_driver_output(path)
        walkers, steps, discard = int(ours["walkers"]), int(ours["steps"]), int(ours["discard"])
        kept = steps - discard
        # Our autocorrelation times against emcee's estimator on our own chain.
        emcee_tau = emcee.autocorr.integrated_time(ours["chain"], c=5, quiet=True)
        for j, p in enumerate(ours["parameters"]):
            if not abs(p[0] / emcee_tau[j] - 1) <= 1e-8:
                failures.append(f"{target} parameter {j}: tau {p[0]!r}, emcee's estimator {emcee_tau[j]!r}")
        if target == "gaussian":
            centre = np.array([0.5, 0.5, 0.5, 9.0, 0.5, 0.5])
            log_prob = gaussian_log_prob(1.0)
        else:
            centre = np.array([0.0, np.log(0.003), np.log(0.05)])
            log_prob = ou_log_prob(ours)
        run = run_emcee(log_prob, centre, walkers, steps, discard, seed)
        failures += compare(target, ours, run, walkers, kept)
        if target == "gaussian":
            wider = run_emcee(gaussian_log_prob(1.5), centre, walkers, steps, discard, seed)
            if not compare("gaussian against an emcee target 1.5 times wider", ours, wider, walkers, kept):
                failures.append("the comparison did not tell a Gaussian 1.5 times wider apart")
            else:
                print("  (disagreement expected: the power check)")
    for line in failures:
        print("FAIL:", line)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
