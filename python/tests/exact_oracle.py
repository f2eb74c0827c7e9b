"""An independent exact oracle in Python's fractions, and the test sets built with exact ties.

A record (a, b, c, lower) with a > 0 and D = b*b - a*c > 0 is the number
(b + e*sqrt(D))/a with e = -1 for the lower root and +1 for the upper one;
every coefficient is taken as the exact rational value of its double. Signs
of sums of square roots are decided by squaring, with the signs tracked.
"""

import functools
import math
from fractions import Fraction

import numpy as np


def _sign(v):
    return (v > 0) - (v < 0)


def sign_plus_root(u, w, d):
    """The sign of u + w*sqrt(d), for rationals u, w and d >= 0."""
    sw = _sign(w) if d else 0
    su = _sign(u)
    if sw == 0:
        return su
    if su == 0 or su == sw:
        return sw
    return su * _sign(u * u - w * w * d)


def sign_two_roots(p, d1, q, d2):
    """The sign of p*sqrt(d1) + q*sqrt(d2), for rationals p, q and d1, d2 >= 0."""
    sp = _sign(p) if d1 else 0
    sq = _sign(q) if d2 else 0
    if sp == 0 or sq == 0 or sp == sq:
        return sp or sq
    return sp * _sign(p * p * d1 - q * q * d2)


def exact_record(record):
    """(b/a, e/a, D) in Fractions: the number is b/a + (e/a)*sqrt(D)."""
    a, b, c, lower = (Fraction(record[0]), Fraction(record[1]), Fraction(record[2]), bool(record[3]))
    assert a > 0, record
    d = b * b - a * c
    assert d > 0, record
    return b / a, Fraction(-1 if lower else 1) / a, d


def compare_with_scalar(record, s):
    """The sign of x - s, s a float (or Fraction)."""
    base, root, d = exact_record(record)
    return sign_plus_root(base - Fraction(s), root, d)


def compare(x, y):
    """The sign of x - y for two records."""
    return compare_values(exact_record(x), exact_record(y))


def compare_values(x, y):
    """The sign of x - y for numbers u + w*sqrt(d) given as (u, w, d), rationals with d >= 0:
    the sign of U + P*sqrt(D1) + Q*sqrt(D2)."""
    u1, p, d1 = x
    u2, q, d2 = y
    u, q = u1 - u2, -q
    s = sign_two_roots(p, d1, q, d2)
    su = _sign(u)
    if su == 0:
        return s
    if s == 0 or s == su:
        return su
    # u and the roots' part have opposite signs: compare u^2 with their square,
    # P^2*D1 + Q^2*D2 + 2*P*Q*sqrt(D1*D2).
    return su * sign_plus_root(u * u - p * p * d1 - q * q * d2, -2 * p * q, d1 * d2)


def sort_key():
    return functools.cmp_to_key(compare)


def records_of(x):
    """The records of a zelexp.Quadratics as tuples of Python values, in C order."""
    return list(zip(x.a.ravel().tolist(), x.b.ravel().tolist(), x.c.ravel().tolist(), x.lower.ravel().tolist()))


# ---------------------------------------------------------------------------
# Test sets with exact ties. Each returns a list of records (a, b, c, lower),
# all with a > 0 and D > 0.

def from_roots(r1, r2, a=1.0):
    """The two records of a*(x - r1)*(x - r2), exact for dyadic roots of small size."""
    b, c = a * (r1 + r2) / 2, a * r1 * r2
    assert Fraction(b) == Fraction(a) * (Fraction(r1) + Fraction(r2)) / 2
    assert Fraction(c) == Fraction(a) * Fraction(r1) * Fraction(r2)
    return [(a, b, c, True), (a, b, c, False)]


def shared_roots():
    """Polynomials that share a root with each other: equal numbers held by different records."""
    roots = [-3.0, -1.5, -0.25, 0.0, 0.5, 1.0, 2.0, 7.75]
    records = []
    for i, r1 in enumerate(roots):
        for r2 in roots[i + 1:]:
            records += from_roots(r1, r2, a=float(1 + (i % 3)))
    return records


def proportional():
    """Records multiplied through by a constant: the same numbers."""
    base = [(1.0, 2.0, 3.0), (2.0, 1.0, -5.0), (3.0, 0.5, -7.0), (1.0, 0.0, -2.0), (5.0, 3.0, 1.0)]
    records = []
    for a, b, c in base:
        for k in (1.0, 3.0, 0.5, 2.0**30, 7.0):
            for lower in (True, False):
                records.append((a * k, b * k, c * k, lower))
    return records


def circle_crossing_records(x1, y1, s1, x2, y2, s2):
    """The x-coordinates of the crossings of two circles with centres (x_i, y_i) and squared
    radii s_i (integers, y1 != y2): the records of 4L*x^2 - 2*(4L*x1 + 2k*dx)*x + ... (see bench)."""
    dx, dy = x2 - x1, y2 - y1
    big_l = dx * dx + dy * dy
    k = s1 - s2 + big_l
    a = 4 * big_l
    b = a * x1 + 2 * k * dx
    c = a * x1 * x1 + 4 * k * dx * x1 + k * k - 4 * dy * dy * s1
    assert dy != 0 and 4 * big_l * s1 > k * k
    return [(float(a), float(b), float(c), True), (float(a), float(b), float(c), False)]


def circles_through_points():
    """Three circles through one point, pairwise, and circles of one pencil (all through the
    same two points, x = -+sqrt(s)): equal rational and irrational numbers from different records."""
    records = []
    # Through the point (1, 2): centres with integer coordinates, s = squared distance.
    centres = [(4, 6), (-2, 3), (5, -1)]
    circles = [(cx, cy, (cx - 1) ** 2 + (cy - 2) ** 2) for cx, cy in centres]
    for i in range(3):
        for j in range(i + 1, 3):
            records += circle_crossing_records(*circles[i], *circles[j])
    # The pencil x^2 + y^2 - 2*t*y = s, centres (0, t): all meet at y = 0, x = -+sqrt(s).
    for s in (2, 3):
        pencil = [(0, t, s + t * t) for t in (1, 2, 5)]
        for i in range(3):
            for j in range(i + 1, 3):
                records += circle_crossing_records(*pencil[i], *pencil[j])
    return records


def random_circle_crossings(rng, n, extent=6):
    """About n x-coordinates of crossings of random small integer circles: many ties."""
    records = []
    while len(records) < n:
        x1, y1, x2, y2 = (int(v) for v in rng.integers(-extent, extent + 1, 4))
        s1, s2 = (int(v) for v in rng.integers(1, extent * extent, 2))
        dx, dy = x2 - x1, y2 - y1
        big_l = dx * dx + dy * dy
        k = s1 - s2 + big_l
        if dy != 0 and 4 * big_l * s1 > k * k:
            records += circle_crossing_records(x1, y1, s1, x2, y2, s2)
    return records


def one_ulp_neighbours():
    """Roots one ulp apart: x^2 - s against x^2 - next(s), and b one ulp apart."""
    records = []
    for s in (2.0, 3.0, 1e10, 0.1):
        for t in (s, math.nextafter(s, math.inf), math.nextafter(s, 0.0)):
            records += [(1.0, 0.0, -t, True), (1.0, 0.0, -t, False)]
    for b in (1.0, math.nextafter(1.0, 2.0), math.nextafter(1.0, 0.0)):
        records += [(1.0, b, -1.0, True), (1.0, b, -1.0, False)]
    return records


def scaled(records, exponents=(-900, -400, 400, 900)):
    """The same records scaled by powers of two: through by 2^k (the same numbers) and in x
    by 2^(k/2) ((a, 2^h*b, 4^h*c): the numbers times 2^h)."""
    out = []
    for k in exponents:
        for a, b, c, lower in records:
            out.append((math.ldexp(a, k), math.ldexp(b, k), math.ldexp(c, k), lower))
            h = k // 2
            out.append((a, math.ldexp(b, h), math.ldexp(c, 2 * h), lower))
    return [r for r in out if all(math.isfinite(v) for v in r[:3]) and _valid(r)]


def _valid(record):
    a, b, c = (Fraction(v) for v in record[:3])
    return a > 0 and b * b - a * c > 0


def as_arrays(records):
    a, b, c, lower = zip(*records)
    return np.array(a), np.array(b), np.array(c), np.array(lower, dtype=bool)


def random_records(rng, n):
    """n random valid records, half of them near relatives of the other half.

    The first half: coefficients of random signs and sizes (a > 0, D > 0
    checked exactly). The second half: record i with one coefficient moved
    by one ulp, or scaled through by a power of two, or with the flag
    flipped: pairs (i, n/2 + i) are near ties and exact ties.
    """
    base = []
    while len(base) < n // 2:
        a = float(abs(rng.normal()) * 2.0 ** int(rng.integers(-20, 21)))
        b = float(rng.normal() * 2.0 ** int(rng.integers(-20, 21)))
        c = float(rng.normal() * 2.0 ** int(rng.integers(-40, 41)))
        record = (a, b, c, bool(rng.integers(0, 2)))
        if a > 0 and _valid(record):
            base.append(record)
    relatives = []
    for a, b, c, lower in base:
        for _ in range(10):
            how = int(rng.integers(0, 5))
            if how < 3:
                moved = [a, b, c]
                moved[how] = math.nextafter(moved[how], math.inf if rng.integers(0, 2) else -math.inf)
                candidate = (*moved, lower)
            elif how == 3:
                k = int(rng.integers(-60, 61))
                candidate = (math.ldexp(a, k), math.ldexp(b, k), math.ldexp(c, k), lower)
            else:
                candidate = (a, b, c, not lower)
            if candidate[0] > 0 and _valid(candidate):
                break
        else:
            candidate = (a, b, c, lower)
        relatives.append(candidate)
    return base + relatives
