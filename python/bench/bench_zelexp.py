"""Timings of zelexp against numpy's naive formulas on the same arrays.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_zelexp.py [--size N] [--repeat R]

Two workloads, seeded:

* compare: N random pairs of quadratic numbers (each built from two random
  roots and a random leading coefficient), zelexp.compare(x, y) against the
  naive vectorised formula: both roots as (b -+ sqrt(b*b - a*c)) / a in
  float64, then the sign of their difference.
* argsort: N x-coordinates of crossing points of circles with integer centres
  and radii (exact integer coefficients, with genuine ties where three circles
  meet in a point), zelexp.argsort(x) against numpy.argsort of their naive
  float values (the values computed beforehand, not timed).

* compare circle neighbours: the crossings' neighbours in the certified
  order compared pairwise, close and often equal numbers (no target).

Each time is the best of R runs, in ns per element, with the ratio
zelexp / naive and the number of answers where the naive formula differs
from zelexp's certified one (for argsort, adjacent pairs of the naive order).
Targets: compare ratio <= 1, argsort ratio <= 2.
"""

import argparse
import os
import platform
import time

import numpy as np

import zelexp


def naive_roots(a, b, c, lower):
    """The roots in plain float64, by the closed form."""
    r = np.sqrt(b * b - a * c)
    return (b + np.where(lower, -r, r)) / a


def random_records(rng, n):
    """n valid records: roots r1 < r2 in [-1, 1] * 2**e, a in [0.5, 2)."""
    scale = np.ldexp(1.0, rng.integers(-8, 9, n))
    r1 = rng.uniform(-1, 1, n) * scale
    r2 = r1 + rng.uniform(1e-3, 2, n) * scale
    a = rng.uniform(0.5, 2.0, n)
    b = a * (r1 + r2) / 2
    c = a * r1 * r2
    lower = rng.integers(0, 2, n).astype(bool)
    x = zelexp.Quadratics(a, b, c, lower)
    bad = b * b - a * c <= 0
    if bad.any():  # rounding may close the gap of a few; replace them by x^2 - 1
        x = zelexp.Quadratics(np.where(bad, 1.0, a), np.where(bad, 0.0, b), np.where(bad, -1.0, c), lower)
    return x


def circle_crossings(rng, n, extent=64):
    """At least n x-coordinates of crossings of circles with integer data, as records.

    For circles (x1, y1, r1) and (x2, y2, r2) with dx = x2 - x1, dy = y2 - y1
    != 0, L = dx^2 + dy^2 and k = r1^2 - r2^2 + L, the crossings' x satisfy
    a*x^2 - 2*b*x + c = 0 with a = 4L, b = a*x1 + 2*k*dx and
    c = a*x1^2 + 4*k*dx*x1 + k^2 - 4*dy^2*r1^2; they exist when 4*L*r1^2 > k^2.
    """
    parts = []
    count = 0
    while count < n:
        m = n
        x1, y1, x2, y2 = (rng.integers(-extent, extent + 1, m).astype(np.float64) for _ in range(4))
        r1 = rng.integers(1, extent, m).astype(np.float64)
        r2 = rng.integers(1, extent, m).astype(np.float64)
        dx, dy = x2 - x1, y2 - y1
        L = dx * dx + dy * dy
        k = r1 * r1 - r2 * r2 + L
        keep = (dy != 0) & (4 * L * r1 * r1 > k * k)
        a = 4 * L[keep]
        kk, ddx, ddy, xx1, rr1 = k[keep], dx[keep], dy[keep], x1[keep], r1[keep]
        b = a * xx1 + 2 * kk * ddx
        c = a * xx1 * xx1 + 4 * kk * ddx * xx1 + kk * kk - 4 * ddy * ddy * rr1 * rr1
        parts.append((a, b, c))
        count += 2 * a.size
    a, b, c = (np.concatenate([p[i] for p in parts]) for i in range(3))
    half = (n + 1) // 2
    a, b, c = a[:half], b[:half], c[:half]
    both = lambda v: np.concatenate([v, v])[:n]
    lower = np.concatenate([np.ones(half, bool), np.zeros(half, bool)])[:n]
    return zelexp.Quadratics(both(a), both(b), both(c), lower)


def best_time(fn, repeat):
    best = float("inf")
    result = None
    for _ in range(repeat):
        start = time.perf_counter()
        result = fn()
        best = min(best, time.perf_counter() - start)
    return best, result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=10**6, help="elements per workload (default 10^6)")
    parser.add_argument("--repeat", type=int, default=5, help="runs per timing, the best taken (default 5)")
    parser.add_argument("--seed", type=int, default=15)
    args = parser.parse_args()
    n = args.size
    rng = np.random.default_rng(args.seed)

    print(f"{platform.processor() or platform.machine()}, {os.cpu_count()} CPUs, Python {platform.python_version()}, "
          f"numpy {np.__version__}; {n} elements, best of {args.repeat}")
    print(f"{'workload':<26} {'zelexp ns':>10} {'naive ns':>10} {'ratio':>7} {'target':>7} {'naive wrong':>12}")

    x, y = random_records(rng, n), random_records(rng, n)
    t_z, signs = best_time(lambda: zelexp.compare(x, y), args.repeat)
    naive = lambda: np.sign(naive_roots(x.a, x.b, x.c, x.lower) - naive_roots(y.a, y.b, y.c, y.lower)).astype(np.int8)
    t_n, naive_signs = best_time(naive, args.repeat)
    report("compare", t_z, t_n, n, 1.0, int(np.count_nonzero(signs != naive_signs)))

    circles = circle_crossings(rng, n)
    values = naive_roots(circles.a, circles.b, circles.c, circles.lower)
    t_z, order = best_time(lambda: zelexp.argsort(circles), args.repeat)
    t_n, naive_order = best_time(lambda: np.argsort(values), args.repeat)
    # The naive order's adjacent pairs whose naive sign differs from the
    # certified one (mostly equal numbers that floats tell apart).
    ordered, sorted_values = circles[naive_order], values[naive_order]
    naive_steps = np.sign(sorted_values[1:] - sorted_values[:-1]).astype(np.int8)
    report("argsort", t_z, t_n, n, 2.0, int(np.count_nonzero(zelexp.compare(ordered[1:], ordered[:-1]) != naive_steps)))

    # Pairs of circle crossings that are neighbours in the certified order:
    # close and often equal, where the naive formula errs (no target).
    by_order = circles[order]
    left, right = by_order[:-1], by_order[1:]
    t_z, signs = best_time(lambda: zelexp.compare(left, right), args.repeat)
    naive = lambda: np.sign(naive_roots(left.a, left.b, left.c, left.lower)
                            - naive_roots(right.a, right.b, right.c, right.lower)).astype(np.int8)
    t_n, naive_signs = best_time(naive, args.repeat)
    report("compare circle neighbours", t_z, t_n, n - 1, None, int(np.count_nonzero(signs != naive_signs)))

def report(name, t_z, t_n, n, target, wrong):
    ratio = t_z / t_n
    verdict = "" if target is None else "met" if ratio <= target else "MISSED"
    target = "" if target is None else f"<= {target}"
    print(f"{name:<26} {t_z / n * 1e9:>10.1f} {t_n / n * 1e9:>10.1f} {ratio:>7.2f} {target:>7} {wrong:>12}  {verdict}")


if __name__ == "__main__":
    main()
