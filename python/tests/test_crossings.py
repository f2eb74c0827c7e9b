"""Crossing points of circles and lines: statuses, exact coordinates, their order and nearest
doubles, against an oracle in Python's fractions.

The oracle holds a coordinate as (u, w, d), the number u + w*sqrt(d) of Q(sqrt(Delta)) with
rational u, w and the pair's radicand d = Delta (w = d = 0 for a rational); its signs are
exact (exact_oracle.compare_values). A crossing of circles (x1, y1, s1), (x2, y2, s2) with
dx = x2 - x1, dy = y2 - y1, d2 = dx^2 + dy^2, rho = (d2 + s1 - s2)/2 and
Delta = s1*d2 - rho^2 has, for Delta > 0, the points
P(sigma) = (x1 + (rho*dx - sigma*dy*sqrt(Delta))/d2, y1 + (rho*dy + sigma*dx*sqrt(Delta))/d2);
a circle (xc, yc, s) and a line p*x + q*y + t = 0 the same with (dx, dy) = (p, q),
d2 = p^2 + q^2, rho = -(t + p*xc + q*yc) and Delta = s*d2 - rho^2.
"""

import concurrent.futures
import functools
import math
import re
import struct
import sys
from fractions import Fraction

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp
from zelexp import _core

S = zelexp.CrossingStatus


# ---------------------------------------------------------------------------
# The oracle.

def _sign(v):
    return (v > 0) - (v < 0)


def rational(v):
    return (Fraction(v), Fraction(0), Fraction(0))


def _crossing_points(x1, y1, dx, dy, d2, rho, delta):
    """The status and points (x, y, sigma) of a pair, in the order of x and then y."""
    if delta < 0:
        return S.NONE, []
    if delta == 0:
        return S.TANGENT, [(rational(x1 + rho * dx / d2), rational(y1 + rho * dy / d2), 0)]
    points = [((x1 + rho * dx / d2, -sigma * dy / d2, delta), (y1 + rho * dy / d2, sigma * dx / d2, delta), sigma)
              for sigma in (1, -1)]
    points.sort(key=functools.cmp_to_key(compare_points))
    return S.TWO, points


def cross_circles(first, second):
    """What the oracle says of two circles (x, y, s): (status, points)."""
    if not all(math.isfinite(v) for v in (*first, *second)):
        return S.NOT_FINITE, []
    x1, y1, s1 = (Fraction(v) for v in first)
    x2, y2, s2 = (Fraction(v) for v in second)
    if s1 < 0 or s2 < 0:
        return S.BAD_INPUT, []
    dx, dy = x2 - x1, y2 - y1
    d2 = dx * dx + dy * dy
    if d2 == 0:
        return (S.IDENTICAL if s1 == s2 else S.CONCENTRIC), []
    rho = (d2 + s1 - s2) / 2
    return _crossing_points(x1, y1, dx, dy, d2, rho, s1 * d2 - rho * rho)


def cross_circle_line(circle, line):
    """What the oracle says of a circle (x, y, s) and a line (p, q, t): (status, points)."""
    if not all(math.isfinite(v) for v in (*circle, *line)):
        return S.NOT_FINITE, []
    xc, yc, s = (Fraction(v) for v in circle)
    p, q, t = (Fraction(v) for v in line)
    if s < 0 or p == q == 0:
        return S.BAD_INPUT, []
    d2 = p * p + q * q
    rho = -(t + p * xc + q * yc)
    return _crossing_points(xc, yc, p, q, d2, rho, s * d2 - rho * rho)


def compare_points(p, q):
    """The lexicographic order of two oracle points: x, then y."""
    return oracle.compare_values(p[0], q[0]) or oracle.compare_values(p[1], q[1])


def square_minus(v, centre, d):
    """(v - centre)^2 as an element (u, w) of Q(sqrt(d))."""
    u, w = v[0] - centre, v[1]
    return u * u + w * w * d, 2 * u * w


def _sqrt_approximation(d, bits=160):
    n, m = d.numerator, d.denominator
    return Fraction(math.isqrt(n * m << (2 * bits)), m << bits)


def _even(f):
    return struct.unpack("<q", struct.pack("<d", f))[0] % 2 == 0


def nearest_double(v):
    """The double nearest to u + w*sqrt(d), ties to even (an infinity from the largest double's
    half ulp on, as IEEE rounding gives it)."""
    u, w, d = v
    approximation = u + w * _sqrt_approximation(d) if d else u
    try:
        f = float(approximation)
    except OverflowError:
        f = math.copysign(sys.float_info.max, approximation)
    for direction in (1, -1):
        while math.isfinite(f):
            other = math.nextafter(f, direction * math.inf)
            if math.isinf(other):  # the midpoint beyond the largest double, 2^1024 - 2^970
                middle = Fraction(f) + direction * Fraction(2) ** 970
            else:
                middle = (Fraction(f) + Fraction(other)) / 2
            s = oracle.compare_values(v, rational(middle)) * direction
            if s > 0 or (s == 0 and not _even(f)):
                f = other
            else:
                break
    return f


def _square_root(v):
    """The rational square root of a Fraction v >= 0, or None where v is no square."""
    n, m = math.isqrt(v.numerator), math.isqrt(v.denominator)
    return Fraction(n, m) if n * n == v.numerator and m * m == v.denominator else None


def rational_of(v):
    """The oracle's u + w*sqrt(d) as a Fraction where it is rational (w = 0, or d a square), else None."""
    u, w, d = v
    if w == 0 or d == 0:
        return u
    root = _square_root(d)
    return None if root is None else u + w * root


def value_of(coordinate):
    """The number a zelexp.Coordinate's integers stand for, as (u, w, d)."""
    a, b, c = coordinate.coefficients
    if coordinate.is_rational:
        return rational(Fraction(b, a))
    return Fraction(b, a), Fraction(-1 if coordinate.lower_root else 1, a), Fraction(b * b - a * c)


def significant_bits(v):
    v = abs(v)
    return (v >> ((v & -v).bit_length() - 1)).bit_length() if v else 0


# ---------------------------------------------------------------------------
# Test sets: random integer circles and lines of k bits, and pencils of circles through one
# integer point (every pair of a pencil crosses there: exact ties between different pairs).

def random_circles(rng, k, n):
    """n circles with integer centres below 2^k in magnitude and squared radii below 2^(2k):
    half of them squares of integer radii."""
    top = 2 ** k
    circles = []
    for i in range(n):
        x, y = (int(v) for v in rng.integers(-top // 2, top // 2, 2))
        if i % 2:
            s = int(rng.integers(top // 4, top // 2)) ** 2
        else:
            s = int(rng.integers(top * top // 16, top * top // 4))
        circles.append((float(x), float(y), float(s)))
    return circles


def pencil(rng, k, n, through):
    """n circles through the integer point `through`, centres within 2^(k-1) of it."""
    px, py = through
    half = 2 ** (k - 1)
    circles = []
    while len(circles) < n:
        dx, dy = (int(v) for v in rng.integers(-half, half, 2))
        if dx or dy:
            circles.append((float(px + dx), float(py + dy), float(dx * dx + dy * dy)))
    return circles


def circle_set(k, seed):
    """Random circles and two pencils, and the pencils' points."""
    rng = np.random.default_rng(seed)
    top = 2 ** (k - 2)
    through = [tuple(int(v) for v in rng.integers(-top, top, 2)) for _ in range(2)]
    circles = random_circles(rng, k, 16) + pencil(rng, k, 6, through[0]) + pencil(rng, k, 5, through[1])
    rng.shuffle(circles)
    return circles, through


@functools.lru_cache(maxsize=None)
def all_pairs(k, seed):
    """The crossings of every ordered pair of a circle set (the diagonal identical), their
    flat points, and the oracle's points and ranks in the order of x and then y."""
    circles, through = circle_set(k, seed)
    array = np.array(circles)
    crossings = zelexp.circle_crossings(array[:, None, :], array[None, :, :])
    expected = [[cross_circles(c1, c2) for c2 in circles] for c1 in circles]
    points = [None] * (len(circles) ** 2 * 2)
    for i in range(len(circles)):
        for j in range(len(circles)):
            for k_, point in enumerate(expected[i][j][1]):
                points[2 * (i * len(circles) + j) + k_] = point
    present = [n for n, p in enumerate(points) if p is not None]
    rank = np.full(len(points), np.iinfo(np.int64).max, np.int64)  # the empty slots after every point
    rank[present] = _ranks([points[n] for n in present])
    return circles, through, crossings, expected, points, rank


SETS = [(8, 1), (16, 2), (26, 3)]
SET_IDS = [f"k{k}" for k, _ in SETS]


# ---------------------------------------------------------------------------
# The oracle itself: its points lie on both circles (on the circle and the line), and
# P(+1) lies left of the directed line from the first centre to the second.

@pytest.mark.parametrize("k,seed", SETS[:2], ids=SET_IDS[:2])
def test_the_oracle_points_lie_on_both_curves(k, seed):
    circles, _ = circle_set(k, seed)
    checked = 0
    for c1, c2 in zip(circles, circles[1:]):
        status, points = cross_circles(c1, c2)
        for x, y, sigma in points:
            d = x[2]
            for cx, cy, s in (c1, c2):
                u1, w1 = square_minus(x, Fraction(cx), d)
                u2, w2 = square_minus(y, Fraction(cy), d)
                assert (u1 + u2, w1 + w2) == (Fraction(s), 0)
            # The cross product of (dx, dy) and P - c1 is sigma*sqrt(Delta).
            dx, dy = Fraction(c2[0] - c1[0]), Fraction(c2[1] - c1[1])
            cross = (dx * (y[0] - Fraction(c1[1])) - dy * (x[0] - Fraction(c1[0])), dx * y[1] - dy * x[1])
            assert oracle.sign_plus_root(*cross, d) == sigma
            checked += 1
    assert checked > 10


# ---------------------------------------------------------------------------
# Statuses: every outcome of a pair, never an exception.

NAN, INF = math.nan, math.inf

CIRCLE_CASES = [
    ("two", (0, 0, 25), (6, 0, 25), S.TWO),
    ("two-irrational", (0, 0, 2), (1, 1, 3), S.TWO),
    ("tangent-outside", (0, 0, 4), (5, 0, 9), S.TANGENT),
    ("tangent-inside", (0, 0, 25), (2, 0, 9), S.TANGENT),
    ("tangent-diagonal", (0, 0, 2), (2, 2, 2), S.TANGENT),
    ("apart", (0, 0, 1), (5, 0, 1), S.NONE),
    ("nested", (0, 0, 25), (1, 0, 1), S.NONE),
    ("concentric", (1, 2, 4), (1, 2, 9), S.CONCENTRIC),
    ("concentric-point", (1, 2, 0), (1, 2, 9), S.CONCENTRIC),
    ("identical", (1, 2, 4), (1, 2, 4), S.IDENTICAL),
    ("identical-points", (1, 2, 0), (1, 2, 0), S.IDENTICAL),
    ("point-on-circle", (3, 4, 0), (0, 0, 25), S.TANGENT),
    ("point-off-circle", (3, 5, 0), (0, 0, 25), S.NONE),
    ("two-points", (0, 0, 0), (1, 0, 0), S.NONE),
    ("nan-x1", (NAN, 0, 1), (1, 0, 1), S.NOT_FINITE),
    ("nan-s2", (0, 0, 1), (1, 0, NAN), S.NOT_FINITE),
    ("inf-y2", (0, 0, 1), (1, INF, 1), S.NOT_FINITE),
    ("minus-inf-s1", (0, 0, -INF), (1, 0, 1), S.NOT_FINITE),
    ("inf-same-centre", (INF, 0, 1), (INF, 0, 1), S.NOT_FINITE),
    ("negative-s1", (0, 0, -1), (1, 0, 1), S.BAD_INPUT),
    ("negative-s2", (0, 0, 1), (1, 0, -4), S.BAD_INPUT),
    ("negative-concentric", (0, 0, -1), (0, 0, 1), S.BAD_INPUT),
    ("negative-zero-s", (0, 0, -0.0), (0, 0, 1), S.CONCENTRIC),
]

LINE_CASES = [
    ("two", (0, 0, 25), (1, 0, -3), S.TWO),
    ("two-irrational", (0, 0, 2), (1, 2, -1), S.TWO),
    ("through-centre", (1, 1, 2), (1, -1, 0), S.TWO),
    ("tangent", (0, 0, 25), (0, 1, -5), S.TANGENT),
    ("tangent-diagonal", (0, 0, 2), (1, 1, 2), S.TANGENT),
    ("apart", (0, 0, 1), (1, 1, 5), S.NONE),
    ("point-on-line", (1, 1, 0), (1, 1, -2), S.TANGENT),
    ("point-off-line", (1, 1, 0), (1, 1, -3), S.NONE),
    ("nan-t", (0, 0, 1), (1, 0, NAN), S.NOT_FINITE),
    ("inf-p", (0, 0, 1), (INF, 0, 0), S.NOT_FINITE),
    ("nan-circle", (0, NAN, 1), (1, 0, 0), S.NOT_FINITE),
    ("no-line", (0, 0, 1), (0, 0, 1), S.BAD_INPUT),
    ("no-line-zero-t", (0, 0, 1), (0, 0, 0), S.BAD_INPUT),
    ("negative-s", (0, 0, -2), (1, 0, 0), S.BAD_INPUT),
]


def _check_slots(crossings, expected_count):
    """What the slots of a 0-d Crossings say, with expected_count points."""
    assert crossings.count == expected_count
    np.testing.assert_array_equal(crossings.points.mask, [False] * expected_count + [True] * (2 - expected_count))
    for k in range(expected_count, 2):
        assert crossings.points[k] is None and crossings.x[k] is None and crossings.y[k] is None
        assert crossings.sigma[k] == 0
        assert math.isnan(zelexp.nearest(crossings.x)[k]) and math.isnan(zelexp.nearest(crossings.y)[k])
        assert zelexp.compare_xy(crossings.points[k:k + 1], crossings.points).tolist() == [-2, -2]


@pytest.mark.parametrize("name,c1,c2,status", CIRCLE_CASES, ids=[c[0] for c in CIRCLE_CASES])
def test_circle_statuses(name, c1, c2, status):
    assert cross_circles(c1, c2)[0] == status  # the oracle agrees with the case
    crossings = zelexp.circle_crossings(c1, c2)
    assert crossings.shape == () and crossings.status == status and crossings.status.dtype == np.int8
    _check_slots(crossings, {S.TWO: 2, S.TANGENT: 1}.get(status, 0))
    if status == S.TANGENT:
        assert crossings.sigma[0] == 0
        assert crossings.x[0].is_rational and crossings.y[0].is_rational
    # The pair the other way round: the same status (and the same points).
    swapped = zelexp.circle_crossings(c2, c1)
    assert swapped.status == status
    if status in (S.TWO, S.TANGENT):
        np.testing.assert_array_equal(zelexp.compare_xy(swapped.points, crossings.points),
                                      np.where(crossings.points.mask, -2, 0))
        np.testing.assert_array_equal(swapped.sigma, -crossings.sigma)


@pytest.mark.parametrize("name,circle,line,status", LINE_CASES, ids=[c[0] for c in LINE_CASES])
def test_circle_line_statuses(name, circle, line, status):
    assert cross_circle_line(circle, line)[0] == status
    crossings = zelexp.circle_line_crossings(circle, line)
    assert crossings.shape == () and crossings.status == status
    _check_slots(crossings, {S.TWO: 2, S.TANGENT: 1}.get(status, 0))
    if status in (S.TWO, S.TANGENT):
        # The same line through p, q, t scaled: the same points.
        scaled = zelexp.circle_line_crossings(circle, [-3.0 * v for v in line])
        assert scaled.status == status
        np.testing.assert_array_equal(zelexp.compare_xy(scaled.points, crossings.points),
                                      np.where(crossings.points.mask, -2, 0))


def test_status_codes_and_their_names():
    assert {m.name: int(m) for m in S} == {"TWO": 0, "TANGENT": 1, "NONE": 2, "CONCENTRIC": 3, "IDENTICAL": 4,
                                           "NOT_FINITE": -1, "BAD_INPUT": -2}
    cases = np.array([c[1] for c in CIRCLE_CASES], float), np.array([c[2] for c in CIRCLE_CASES], float)
    crossings = zelexp.circle_crossings(*cases)
    np.testing.assert_array_equal(crossings.status, [c[3] for c in CIRCLE_CASES])
    np.testing.assert_array_equal(crossings.count, [{S.TWO: 2, S.TANGENT: 1}.get(c[3], 0) for c in CIRCLE_CASES])


# ---------------------------------------------------------------------------
# Exact coordinates against the oracle.

def _check_point(point, expected):
    """A zelexp point against the oracle's (x, y, sigma): values, sigma, integers, enclosures."""
    x, y, sigma = expected
    assert point.sigma == sigma
    for coordinate, value in ((point.x, x), (point.y, y)):
        a, b, c = coordinate.coefficients
        assert a > 0
        assert any(v % 2 for v in (a, b, c)), "a common power of two kept"
        # Rational exactly where the value is (b^2 - a*c zero or a square): B/A in lowest
        # terms on no scale, the oracle's number itself; otherwise a root whose b^2 - a*c is
        # no square.
        exact = rational_of(value)
        if coordinate.is_rational:
            assert c == 0 and coordinate.exponent == 0 and math.gcd(a, b) == 1
            assert exact is not None and Fraction(b, a) == exact
        else:
            d = b * b - a * c
            assert d > 0 and math.isqrt(d) ** 2 != d
            assert exact is None
        assert oracle.compare_values(value_of(coordinate), value) == 0
        lo, hi = coordinate.enclosure
        assert lo <= hi and not math.isnan(lo + hi)
        below = -1 if lo == -math.inf else oracle.compare_values(rational(lo), value)
        above = 1 if hi == math.inf else oracle.compare_values(rational(hi), value)
        assert below <= 0 <= above
        assert (lo == hi) == (below == 0 == above)
        assert coordinate.nearest == float(coordinate) == nearest_double(value)


def _check_records(coordinate):
    """The library's record in doubles: each coefficient its nearest double, exact where fits_double."""
    fields = _core.coordinate_fields(coordinate._store, coordinate._slot, coordinate._axis)
    a, b, c = coordinate.coefficients
    if coordinate.is_rational:
        # B/A is the root other than 0 of (2*A, B, 0); 0 the lower root of (2, 1, 0).
        exact = [Fraction(2), Fraction(1), Fraction(0)] if b == 0 else [Fraction(2 * a), Fraction(b), Fraction(0)]
    else:
        scale = Fraction(2) ** coordinate.exponent
        exact = [Fraction(v) * scale for v in (a, b, c)]
    try:
        rounded = [float(v) for v in exact]
    except OverflowError:
        assert not coordinate.fits_double
        return
    assert list(fields[10]) == rounded
    assert coordinate.fits_double == all(Fraction(r) == v for r, v in zip(rounded, exact))


@pytest.mark.parametrize("k,seed", SETS, ids=SET_IDS)
def test_circle_coordinates_are_the_oracles(k, seed):
    circles, _, crossings, expected, _, _ = all_pairs(k, seed)
    n = len(circles)
    assert crossings.shape == (n, n) and crossings.x.shape == (n, n, 2)
    np.testing.assert_array_equal(crossings.status, [[e[0] for e in row] for row in expected])
    assert (np.diag(crossings.status) == S.IDENTICAL).all()
    assert (crossings.status == S.TWO).sum() > n * n // 4
    for i in range(n):
        for j in range(n):
            points = expected[i][j][1]
            for m, point in enumerate(points):
                _check_point(crossings.points[i, j, m], point)
                if i < j:
                    _check_records(crossings.x[i, j, m])
                    _check_records(crossings.y[i, j, m])


def random_lines(rng, k, n):
    top = 2 ** k
    lines = []
    while len(lines) < n:
        p, q = (int(v) for v in rng.integers(-top, top, 2))
        t = int(rng.integers(-top * top // 4, top * top // 4))
        if p or q:
            lines.append((float(p), float(q), float(t)))
    return lines


@pytest.mark.parametrize("k", [8, 16, 26])
def test_circle_line_coordinates_are_the_oracles(k):
    rng = np.random.default_rng(k)
    circles = random_circles(rng, k, 12)
    lines = random_lines(rng, k, 10)
    # Lines through the first circle's centre, and tangent to the second one where it is an integer radius.
    x, y, s = circles[0]
    lines += [(1.0, 2.0, -(x + 2 * y)), (3.0, -1.0, -(3 * x - y))]
    x, y, s = circles[1]
    lines += [(1.0, 0.0, -(x + math.sqrt(s))), (0.0, 1.0, -(y - math.sqrt(s)))]
    crossings = zelexp.circle_line_crossings(np.array(circles)[:, None], np.array(lines)[None])
    assert crossings.shape == (len(circles), len(lines))
    statuses = set()
    for i, circle in enumerate(circles):
        for j, line in enumerate(lines):
            status, points = cross_circle_line(circle, line)
            assert crossings.status[i, j] == status
            statuses.add(status)
            for m, point in enumerate(points):
                _check_point(crossings.points[i, j, m], point)
    assert statuses == {S.TWO, S.TANGENT, S.NONE}


@pytest.mark.parametrize("exponent", [-500, -300, 300, 480])
def test_scaled_circles_give_scaled_coordinates(exponent):
    # Huge and tiny inputs: the same crossings scaled by 2^exponent in every coordinate.
    circles, _ = circle_set(16, 4)
    base = np.array(circles[:8])
    scale = np.array([2.0 ** exponent, 2.0 ** exponent, 4.0 ** exponent])
    scaled = base * scale
    assert np.isfinite(scaled).all() and (scaled[:, 2] > 0).all()
    crossings = zelexp.circle_crossings(scaled[:, None], scaled[None])
    reference = zelexp.circle_crossings(base[:, None], base[None])
    np.testing.assert_array_equal(crossings.status, reference.status)
    f = Fraction(2) ** exponent
    for i, j, m in zip(*np.nonzero(~crossings.points.mask)):
        point = crossings.points[i, j, m]
        expected = reference.points[i, j, m]
        for got, want in ((point.x, expected.x), (point.y, expected.y)):
            u, w, d = value_of(want)
            value = (u * f, w * f, d)
            assert oracle.compare_values(value_of(got), value) == 0
            assert got.nearest == nearest_double(value)


def double_circles(seed, e):
    """Circles of random doubles (full mantissas) on the scale 2^e: random ones, pairs a rounded
    r1 + r2 apart (near tangencies), and a pencil through a point of short mantissas."""
    rng = np.random.default_rng(seed)
    scale = 2.0 ** e
    circles = []
    for _ in range(10):
        x, y = rng.normal(size=2) * scale
        r = (0.5 + abs(rng.normal())) * scale
        circles.append((float(x), float(y), float(r * r)))
    for _ in range(3):
        x, y = rng.normal(size=2) * scale
        r1, r2 = (0.5 + abs(rng.normal(size=2))) * scale
        angle = rng.uniform(0, 2 * math.pi)
        circles.append((float(x), float(y), float(r1 * r1)))
        circles.append((float(x + (r1 + r2) * math.cos(angle)), float(y + (r1 + r2) * math.sin(angle)), float(r2 * r2)))
    px, py = (float(np.round(v * 2 ** 20)) * 2.0 ** -20 * scale for v in rng.normal(size=2))
    for _ in range(5):
        dx, dy = (float(np.round(v * 2 ** 20)) * 2.0 ** -20 * scale for v in rng.normal(size=2))
        circles.append((px + dx, py + dy, dx * dx + dy * dy))
    return circles


@pytest.mark.parametrize("e", [0, -500, 480])
def test_circles_of_random_doubles_against_the_oracle(e):
    circles = double_circles(e & 0xFF, e)
    array = np.array(circles)
    assert np.isfinite(array).all()
    crossings = zelexp.circle_crossings(array[:, None], array[None])
    points, where = [], []
    for i, c1 in enumerate(circles):
        for j, c2 in enumerate(circles):
            status, expected = cross_circles(c1, c2)
            assert crossings.status[i, j] == status
            for m, point in enumerate(expected):
                _check_point(crossings.points[i, j, m], point)
                points.append(point)
                where.append((i, j, m))
    assert len(points) > 200
    flat = crossings.points[tuple(np.array(where).T)]
    order = zelexp.argsort_points(flat)
    assert all(compare_points(points[m], points[n]) <= 0 for m, n in zip(order[:-1], order[1:]))
    pairs = np.random.default_rng(e & 0xFF).integers(0, len(points), (1000, 2))
    signs = zelexp.compare_xy(flat[pairs[:, 0]], flat[pairs[:, 1]])
    assert signs.tolist() == [compare_points(points[m], points[n]) for m, n in pairs]


MAX, TINY = sys.float_info.max, 5e-324

EXTREME_CIRCLES = [
    ((2.0 ** 1023, 0, 2.0 ** 1000), (2.0 ** 1023, 2.0 ** 500, 2.0 ** 1000)),
    ((MAX, 0, 2.0 ** 1020), (MAX, 2.0 ** 510, 2.0 ** 1020)),  # x beyond the largest double: hi = inf
    ((MAX, -MAX, 2.0 ** 1022), (MAX - 2.0 ** 971, -MAX, 2.0 ** 1022)),
    ((0, 0, TINY), (2.0 ** -537, 0, TINY)),
    ((TINY, 0, TINY), (-TINY, 2.0 ** -537, TINY)),
    ((-2.0 ** 500, 0, 2.0 ** 1000 + 2.0 ** 949), (2.0 ** 500, 0, 2.0 ** 1000)),
    ((0, 0, 1), (1e-300, 0, 1 + 2.0 ** -52)),
    ((1e-300, 1e-300, 1e-300), (2e-300, 3e-300, 4e-300)),
    ((0.1, 0.2, 0.3), (0.4, 0.5, 0.6)),
    ((1e154, 1e154, 1e308), (-1e154, 2e154, 1e308)),
]

EXTREME_LINES = [
    ((0, 0, 1), (1, 0, -TINY)), ((0, 0, 1), (TINY, TINY, 0)), ((0, 0, 1), (1e-300, 1e300, -1e300)),
    ((MAX, MAX, 2.0 ** 1000), (1, -1, 0)), ((MAX, MAX, 2.0 ** 1000), (1, 1, -MAX)), ((0, 0, TINY), (1, 0, 0)),
    ((0, 0, 4), (TINY, 0, -2 * TINY)), ((0, 0, 4), (MAX, MAX, 0)), ((0, 0, 4), (MAX, 0, -MAX)),
    ((0.1, 0.2, 0.3), (0.7, 0.11, -0.13)),
]


@pytest.mark.parametrize("first,second,line", [(c1, c2, False) for c1, c2 in EXTREME_CIRCLES] +
                         [(c, l, True) for c, l in EXTREME_LINES])
def test_extreme_scales_against_the_oracle(first, second, line):
    crossings = (zelexp.circle_line_crossings if line else zelexp.circle_crossings)(first, second)
    status, points = (cross_circle_line if line else cross_circles)(first, second)
    assert crossings.status == status
    for axis, coordinates in enumerate((crossings.x, crossings.y)):
        records, fits = coordinates.to_quadratics(strict=False)
        for m, point in enumerate(points):
            coordinate = coordinates[m]
            _check_records(coordinate)
            assert fits[m] == _fits(coordinate)
            if fits[m]:
                record = records[m]
                assert record.is_valid()
                assert oracle.compare_values(oracle.exact_record((record.a, record.b, record.c, record.lower)),
                                             point[axis]) == 0
    for m, point in enumerate(points):
        _check_point(crossings.points[m], point)


# ---------------------------------------------------------------------------
# The order of points: compare_xy, argsort_points and the comparisons of coordinates.

@pytest.mark.parametrize("k,seed", SETS, ids=SET_IDS)
def test_compare_xy_and_argsort_points_follow_the_oracle(k, seed):
    circles, through, crossings, _, points, rank = all_pairs(k, seed)
    everything = _flat_points(crossings)
    # Every pair of a pencil crosses at its point: those points are all equal to each other.
    for px, py in through:
        at = [n for n, p in enumerate(points) if p is not None
              and oracle.compare_values(p[0], rational(px)) == 0 and oracle.compare_values(p[1], rational(py)) == 0]
        assert len(at) >= 20
        signs = zelexp.compare_xy(everything[at][:, None], everything[at][None, :])
        assert (signs == 0).all()
        assert len({hash(everything[n].x) for n in at}) == 1
        # An integer point: b^2 - a*c a square in every pair, the rationals px/1 and py/1.
        for n in at:
            x, y = everything[n].x, everything[n].y
            assert x.is_rational and y.is_rational
            assert (x.coefficients, y.coefficients, x.exponent, y.exponent) == ((1, px, 0), (1, py, 0), 0, 0)
    # compare_xy against the ranks: a sample of the points against all of them.
    rng = np.random.default_rng(seed)
    sample = rng.choice(len(points), 300, replace=False)
    signs = zelexp.compare_xy(everything[sample][:, None], everything[None, :])
    expected = np.sign(rank[sample][:, None] - rank[None, :]).astype(np.int8)
    empty = everything.mask
    expected[empty[sample][:, None] | empty[None, :]] = -2
    np.testing.assert_array_equal(signs, expected)
    # argsort_points: a stable sort by rank, the empty slots last in their order.
    order = zelexp.argsort_points(everything)
    np.testing.assert_array_equal(order, np.argsort(rank, kind="stable"))
    np.testing.assert_array_equal(zelexp.argsort_points(crossings.points, axis=None), order)


def _flat_points(crossings):
    """The points of a Crossings as a 1-d Points, in C order."""
    shape = crossings.points.shape
    return crossings.points[np.unravel_index(np.arange(crossings.points.size), shape)]


@pytest.mark.parametrize("k,seed", SETS, ids=SET_IDS)
def test_coordinate_comparisons_follow_the_oracle(k, seed):
    _, _, crossings, _, points, _ = all_pairs(k, seed)
    present = [n for n, p in enumerate(points) if p is not None]
    rng = np.random.default_rng(seed + 10)
    everything = _flat_points(crossings)
    for _ in range(400):
        m, n = (int(v) for v in rng.choice(present, 2))
        for axis in (0, 1):
            left = everything[m].x if axis == 0 else everything[m].y
            right = everything[n].x if axis == 0 else everything[n].y
            expected = oracle.compare_values(points[m][axis], points[n][axis])
            assert left.compare(right) == expected
            assert (left < right, left <= right, left == right, left != right, left > right, left >= right) == (
                expected < 0, expected <= 0, expected == 0, expected != 0, expected > 0, expected >= 0)
            if expected == 0:
                assert hash(left) == hash(right)
    # x against y, across axes.
    a, b = everything[present[0]], everything[present[1]]
    assert a.x.compare(b.y) == oracle.compare_values(points[present[0]][0], points[present[1]][1])
    with pytest.raises(TypeError, match="expected a Coordinate, got float"):
        a.x.compare(1.0)
    assert (a.x == 1.0) is False and (a.x != "x") is True
    with pytest.raises(TypeError):
        a.x < 1.0


def _ranks(points):
    """The oracle's rank of each point in the order of x and then y (equal points, equal ranks)."""
    ordered = sorted(range(len(points)), key=functools.cmp_to_key(lambda m, n: compare_points(points[m], points[n])))
    rank = np.empty(len(points), np.int64)
    current = 0
    for position, n in enumerate(ordered):
        if position and compare_points(points[ordered[position - 1]], points[n]) != 0:
            current += 1
        rank[n] = current
    return rank


@pytest.mark.parametrize("k", [8, 26])
def test_points_of_circles_and_lines_compare_across_calls(k):
    # Circles centred on the x axis through (px, +-py): their points share x and differ in y.
    # Circles through a second point, some with one centre height (pairs with dy = 0, whose x is
    # rational), and lines through the points: equal points of different calls and forms.
    rng = np.random.default_rng(k)
    top = 2 ** (k - 1)
    (px, py), (qx, qy) = (tuple(int(v) for v in rng.integers(-top // 4, top // 4, 2)) for _ in range(2))
    circles = [(cx, 0, (cx - px) ** 2 + py * py) for cx in (int(v) for v in rng.integers(-top // 2, top // 2, 5))]
    height = int(rng.integers(-top // 2, top // 2))
    centres = [(int(cx), height) for cx in rng.integers(-top // 2, top // 2, 3)]
    centres += [tuple(int(v) for v in rng.integers(-top // 2, top // 2, 2)) for _ in range(3)]
    circles += [(cx, cy, (cx - qx) ** 2 + (cy - qy) ** 2) for cx, cy in centres]
    lines = [(1, 0, -px), (0, 1, -qy), (py - qy, qx - px, -(py - qy) * px - (qx - px) * py)]
    lines += [(p, q, -(p * qx + q * qy)) for p, q in (tuple(int(v) for v in rng.integers(-top, top, 2)) for _ in range(3))]
    circles = [tuple(map(float, c)) for c in circles]
    lines = [tuple(map(float, line)) for line in lines]
    a, b = np.array(circles), np.array(lines)
    calls = [(zelexp.circle_crossings(a[:, None], a[None]), [(u, v) for u in circles for v in circles], cross_circles),
             (zelexp.circle_line_crossings(a[:, None], b[None]), [(u, v) for u in circles for v in lines],
              cross_circle_line)]
    points, flats = [], []
    for crossings, pairs, cross in calls:
        expected = [None] * crossings.points.size
        for n, (u, v) in enumerate(pairs):
            status, found = cross(u, v)
            assert crossings.status.flat[n] == status
            for m, point in enumerate(found):
                expected[2 * n + m] = point
        present = [n for n, point in enumerate(expected) if point is not None]
        flat = _flat_points(crossings)[present]
        for n, point in zip(present, flat):
            _check_point(point, expected[n])
        points += [expected[n] for n in present]
        flats.append(flat)
    rank = _ranks(points)
    ranks = [rank[:len(flats[0])], rank[len(flats[0]):]]
    for left in range(2):
        for right in range(2):
            signs = zelexp.compare_xy(flats[left][:, None], flats[right][None, :])
            np.testing.assert_array_equal(signs, np.sign(ranks[left][:, None] - ranks[right][None, :]))
    # The x-coordinates alone: ties between points that differ in y.
    everything = [flats[0][n] for n in range(len(flats[0]))] + [flats[1][n] for n in range(len(flats[1]))]
    ties = 0
    for m, n in rng.integers(0, len(points), (600, 2)):
        expected = oracle.compare_values(points[m][0], points[n][0])
        assert everything[m].x.compare(everything[n].x) == expected
        ties += expected == 0 and compare_points(points[m], points[n]) != 0
    assert ties > 10


def test_argsort_points_along_axes():
    _, _, crossings, _, _, rank = all_pairs(16, 2)
    points = crossings.points[:6, :7]  # shape (6, 7, 2)
    n = len(crossings)
    ranks = rank.reshape(n, n, 2)[:6, :7]
    for axis in (0, 1, 2, -1, -3):
        np.testing.assert_array_equal(zelexp.argsort_points(points, axis=axis),
                                      np.argsort(ranks, axis=axis, kind="stable"), err_msg=str(axis))
    np.testing.assert_array_equal(zelexp.argsort_points(points, axis=None), np.argsort(ranks, axis=None, kind="stable"))
    # The two points of a pair come in order.
    two = crossings.status == S.TWO
    assert (zelexp.compare_xy(crossings.points[two][:, 0], crossings.points[two][:, 1]) == -1).all()
    np.testing.assert_array_equal(zelexp.argsort_points(crossings.points[two]), np.tile([0, 1], (int(two.sum()), 1)))
    single = crossings.points[two][0, 0]
    np.testing.assert_array_equal(zelexp.argsort_points(single), [0])
    with pytest.raises(np.exceptions.AxisError if hasattr(np, "exceptions") else np.AxisError):
        zelexp.argsort_points(points, axis=3)
    for axis in ("x", True, 1.0):
        with pytest.raises(TypeError, match="axis"):
            zelexp.argsort_points(points, axis=axis)


# ---------------------------------------------------------------------------
# nearest and to_quadratics.

@pytest.mark.parametrize("k,seed", SETS, ids=SET_IDS)
def test_nearest_is_correctly_rounded(k, seed):
    _, _, crossings, _, points, _ = all_pairs(k, seed)
    nearest_x = zelexp.nearest(crossings.x).reshape(-1)
    nearest_y = zelexp.nearest(crossings.y).reshape(-1)
    assert zelexp.nearest(crossings.x).dtype == np.float64
    for n, point in enumerate(points):
        if point is None:
            assert math.isnan(nearest_x[n]) and math.isnan(nearest_y[n])
        else:
            assert nearest_x[n] == nearest_double(point[0]) and nearest_y[n] == nearest_double(point[1])
    one = crossings.x[0, 1, 0] if crossings.status[0, 1] != S.NONE else None
    if one is not None:
        value = zelexp.nearest(one)
        assert isinstance(value, np.float64) and value == one.nearest


TIES = [
    # x = (4 + s1 - s2)/4 on both points (dy = 0): 1 + 2^-53, halfway between 1 and its successor,
    # rounds to 1 (even); 1 + 3*2^-53 to 1 + 2^-51 (even); 1 + 2^-54 and 1 + 2^-53 + 2^-55 are no ties.
    ((0.0, 0.0, 1 + 2.0 ** -51), (2.0, 0.0, 1.0), 1.0),
    ((0.0, 0.0, 1 + 3 * 2.0 ** -51), (2.0, 0.0, 1.0), 1 + 2.0 ** -51),
    ((0.0, 0.0, 1 + 2.0 ** -52), (2.0, 0.0, 1.0), 1.0),
    ((0.0, 0.0, 1 + 2.0 ** -51), (2.0, 0.0, 1 - 2.0 ** -53), 1 + 2.0 ** -52),
]


@pytest.mark.parametrize("c1,c2,expected", TIES, ids=["tie-down", "tie-up", "below-half", "above-half"])
def test_nearest_rounds_ties_to_even(c1, c2, expected):
    crossings = zelexp.circle_crossings(c1, c2)
    assert crossings.status == S.TWO
    status, points = cross_circles(c1, c2)
    for m in range(2):
        assert crossings.x[m].is_rational and not crossings.x[m].fits_double
        assert nearest_double(points[m][0]) == expected
    np.testing.assert_array_equal(zelexp.nearest(crossings.x), [expected, expected])


def test_nearest_of_square_roots_near_doubles():
    # x = +-sqrt(s) on the line y = 0, for s next to squares of doubles.
    values = [2.0, 3.0, 2.0 ** 60 + 2.0 ** 9, (1 + 2.0 ** -52) ** 2, math.nextafter((1 + 2.0 ** -52) ** 2, 0), 1e300]
    circles = [(0.0, 0.0, v) for v in values]
    crossings = zelexp.circle_line_crossings(np.array(circles), [0.0, 1.0, 0.0])
    for i, circle in enumerate(circles):
        _, points = cross_circle_line(circle, (0.0, 1.0, 0.0))
        for m, point in enumerate(points):
            assert crossings.x[i, m].nearest == nearest_double(point[0])


def _fits(coordinate):
    """Whether a float64 record holds the coordinate, from its integers: at most 53 significant
    bits each, on one scale within the doubles' exponent range."""
    a, b, c = coordinate.coefficients
    terms = [2 * a, b] if coordinate.is_rational else [a, b, c]
    if coordinate.is_rational and b == 0:
        return True
    if any(significant_bits(v) > 53 for v in terms):
        return False
    nonzero = [abs(v) for v in terms if v]
    lowest = max(-1074 - ((v & -v).bit_length() - 1) for v in nonzero)
    highest = min(1024 - v.bit_length() for v in nonzero)
    return lowest <= highest


@pytest.mark.parametrize("k,seed", SETS, ids=SET_IDS)
def test_to_quadratics_holds_the_coordinates_that_fit(k, seed):
    _, _, crossings, _, points, _ = all_pairs(k, seed)
    for axis, coordinates in enumerate((crossings.x, crossings.y)):
        records, fits = coordinates.to_quadratics(strict=False)
        assert isinstance(records, zelexp.Quadratics) and records.shape == coordinates.shape
        assert fits.shape == coordinates.shape and fits.dtype == bool
        expected_fits = []
        for n, point in enumerate(points):
            index = np.unravel_index(n, coordinates.shape)
            coordinate = coordinates[index]
            expected_fits.append(coordinate is not None and _fits(coordinate))
            record = records[index]
            if expected_fits[-1]:
                assert record.is_valid()
                assert oracle.compare_values(oracle.exact_record(
                    (record.a, record.b, record.c, record.lower)), point[axis]) == 0
                if coordinate.fits_double and not coordinate.is_rational:
                    fields = _core.coordinate_fields(coordinate._store, coordinate._slot, coordinate._axis)
                    assert (record.a, record.b, record.c, record.lower) == (*fields[10], coordinate.lower_root)
            else:
                assert math.isnan(record.a)
        np.testing.assert_array_equal(fits.reshape(-1), expected_fits)
        if k == 8:
            assert fits.reshape(-1).tolist() == [p is not None for p in points]
        if all(expected_fits[n] or points[n] is None for n in range(len(points))):
            strict = coordinates.to_quadratics()
            np.testing.assert_array_equal(strict.a, records.a)
        else:
            first = next(n for n in range(len(points)) if points[n] is not None and not expected_fits[n])
            index = np.unravel_index(first, coordinates.shape)
            a, b, c = coordinates[index].coefficients
            bits = max(significant_bits(v) for v in (a, b, c))
            where = ", ".join(str(int(i)) for i in index)
            with pytest.raises(ValueError, match=re.escape(f"to_quadratics: the {'xy'[axis]}-coordinate at index "
                                                           f"({where}) needs {bits} significant bits in its integer ")
                               + r"[ABC], more than the 53 of a float64; to_quadratics\(strict=False\) gives"):
                coordinates.to_quadratics()
    # The records answer as the coordinates do.
    records, fits = crossings.x.to_quadratics(strict=False)
    signs = zelexp.compare(records[fits][:-1], records[fits][1:])
    coordinates = crossings.x[fits]
    pairs = [coordinates[i].compare(coordinates[i + 1]) for i in range(len(coordinates) - 1)]
    np.testing.assert_array_equal(signs, pairs)


def test_to_quadratics_of_rationals_and_zero():
    crossings = zelexp.circle_crossings([[0, 0, 25], [0, 0, 25], [-1, 0, 1]], [[6, 0, 25], [10, 0, 25], [1, 0, 1]])
    np.testing.assert_array_equal(crossings.status, [S.TWO, S.TANGENT, S.TANGENT])
    records = crossings.x.to_quadratics()  # the empty slots give NaN records, not an error
    assert records.shape == (3, 2)
    np.testing.assert_array_equal(zelexp.nearest(records), [[3.0, 3.0], [5.0, np.nan], [0.0, np.nan]])
    assert zelexp.compare(records[:, 0], [3.0, 5.0, 0.0]).tolist() == [0, 0, 0]
    y = crossings.y.to_quadratics()
    assert zelexp.compare(y[:, 0], [-4.0, 0.0, 0.0]).tolist() == [0, 0, 0]
    assert zelexp.compare(y[0, 1], 4.0) == 0
    assert zelexp.sign(records[:, 1]).tolist() == [1, -2, -2]


def test_square_discriminants_give_rationals_in_lowest_terms():
    # (0, 0, 1) and (2, 1, 2) cross at (3/5, 4/5) and (1, 0): dx = 2, dy = 1, d2 = 5, rho = 2,
    # Delta = 1. x the roots of 5*x^2 - 8*x + 3 (b^2 - a*c = 1): (4 -+ 1)/5; y those of
    # 5*y^2 - 4*y (b^2 - a*c = 4): (2 +- 2)/5, so 5/5 and 0/5 in lowest terms. Scaled by 1/8 the
    # formulas' coefficients gain powers of two, the rationals only their denominators.
    for scale in (1.0, 0.125):
        crossings = zelexp.circle_crossings([0, 0, scale * scale], [2 * scale, scale, 2 * scale * scale])
        assert crossings.status == S.TWO and crossings.sigma.tolist() == [1, -1]
        f = Fraction(scale)
        for coordinates, expected in ((crossings.x, (Fraction(3, 5) * f, f)), (crossings.y, (Fraction(4, 5) * f, 0))):
            for coordinate, value in zip(coordinates, expected):
                assert coordinate.is_rational and not coordinate.lower_root and coordinate.exponent == 0
                assert coordinate.coefficients == (value.denominator, value.numerator, 0)
                assert coordinate.fits_double  # (2A, B, 0) of small integers
                assert coordinate.nearest == float(value)
                lo, hi = coordinate.enclosure
                assert (lo == hi) == (Fraction(float(value)) == value) and Fraction(lo) <= value <= Fraction(hi)
        # The records in doubles: B/A the root other than 0 of (2*A, B, 0), 0 the lower root of
        # (2, 1, 0); 3/5 and 1 from (10, 3, 0) and (2, 1, 0), 3/40 and 1/8 from (80, 3, 0) and (16, 1, 0).
        wanted = {1.0: [(10.0, 3.0, 0.0, False), (2.0, 1.0, 0.0, False), (10.0, 4.0, 0.0, False), (2.0, 1.0, 0.0, True)],
                  0.125: [(80.0, 3.0, 0.0, False), (16.0, 1.0, 0.0, False), (20.0, 1.0, 0.0, False),
                          (2.0, 1.0, 0.0, True)]}[scale]
        records = oracle.records_of(crossings.x.to_quadratics()) + oracle.records_of(crossings.y.to_quadratics())
        assert records == wanted
    # Equal rationals have equal integers, whatever the pair: (1, 0) of a line and of a circle.
    line = zelexp.circle_line_crossings([0, 0, 1], [2, 1, -2])
    circles = zelexp.circle_crossings([0, 0, 1], [2, 1, 2])
    for m in range(2):
        assert line.x[m].coefficients == circles.x[m].coefficients
        assert line.y[m].coefficients == circles.y[m].coefficients
        assert hash(line.x[m]) == hash(circles.x[m]) and line.x[m] == circles.x[m]


# ---------------------------------------------------------------------------
# Shapes and broadcasting.

def test_broadcasting_follows_numpy():
    circles, _ = circle_set(16, 5)
    c1 = np.array(circles[:4]).reshape(4, 1, 3)
    c2 = np.array(circles[4:9])
    crossings = zelexp.circle_crossings(c1, c2)
    assert crossings.shape == crossings.status.shape == crossings.count.shape == (4, 5)
    assert crossings.points.shape == crossings.x.shape == crossings.y.shape == crossings.sigma.shape == (4, 5, 2)
    assert len(crossings) == 4 and crossings.x.ndim == 3 and crossings.x.size == 40
    for i in range(4):
        for j in range(5):
            one = zelexp.circle_crossings(c1[i, 0], c2[j])
            assert one.status == crossings.status[i, j]
            np.testing.assert_array_equal(one.sigma, crossings.sigma[i, j])
            for a, b in ((one.x, crossings.x[i, j]), (one.y, crossings.y[i, j])):
                np.testing.assert_array_equal(zelexp.nearest(a), zelexp.nearest(b))
            signs = zelexp.compare_xy(one.points, crossings.points[i, j])
            np.testing.assert_array_equal(signs, np.where(one.points.mask, -2, 0))
    # A circle against many lines, and a 0-d pair.
    lines = zelexp.circle_line_crossings([0, 0, 25], [[1, 0, -3], [0, 1, -5], [1, 1, 100]])
    np.testing.assert_array_equal(lines.status, [S.TWO, S.TANGENT, S.NONE])
    assert zelexp.circle_crossings([0, 0, 25], [6, 0, 25]).x.shape == (2,)
    # Empty sets.
    empty = zelexp.circle_crossings(np.empty((0, 3)), [0, 0, 1])
    assert empty.shape == (0,) and empty.x.shape == (0, 2) and len(empty) == 0
    assert zelexp.nearest(empty.x).shape == (0, 2)
    assert zelexp.argsort_points(empty.points).shape == (0, 2)
    assert zelexp.compare_xy(empty.points, empty.points).shape == (0, 2)
    assert empty.x.to_quadratics().shape == (0, 2)
    assert zelexp.circle_crossings(np.empty((2, 0, 3)), np.empty((0, 3))).shape == (2, 0)


def test_layouts_and_dtypes_give_the_same_crossings():
    circles, _ = circle_set(16, 6)
    c1 = np.array(circles[:6])
    c2 = np.array(circles[6:12])
    reference = zelexp.circle_crossings(c1, c2)
    forms = {
        "fortran": np.asfortranarray(c1),
        "strided": np.repeat(c1, 2, axis=0)[::2],
        "reversed": c1[::-1].copy()[::-1],
        "columns": np.ascontiguousarray(c1.T).T,
        "int64": c1.astype(np.int64),
        "big-endian": c1.astype(">f8"),
        "list": c1.tolist(),
    }
    for name, form in forms.items():
        crossings = zelexp.circle_crossings(form, c2)
        np.testing.assert_array_equal(crossings.status, reference.status, err_msg=name)
        signs = zelexp.compare_xy(crossings.points, reference.points)
        np.testing.assert_array_equal(signs, np.where(reference.points.mask, -2, 0), err_msg=name)


@pytest.mark.parametrize("call,error,words", [
    (lambda: zelexp.circle_crossings(np.zeros((4, 3)), np.zeros((5, 3))), ValueError,
     r"circle_crossings: the shapes of c1 \(4, 3\) and c2 \(5, 3\) do not broadcast together"),
    (lambda: zelexp.circle_line_crossings(np.zeros((2, 3)), np.zeros((3, 3))), ValueError,
     r"circle_line_crossings: the shapes of c \(2, 3\) and lines \(3, 3\) do not broadcast together"),
    (lambda: zelexp.circle_crossings(np.zeros((4, 2)), np.zeros(3)), ValueError,
     r"circle_crossings: c1: expected an array of shape \(\.\.\., 3\) of circles \(x, y, squared radius\), "
     r"got shape \(4, 2\)"),
    (lambda: zelexp.circle_line_crossings(np.zeros(3), 1.0), ValueError,
     r"circle_line_crossings: lines: expected an array of shape \(\.\.\., 3\) of lines \(p, q, t\), got shape \(\)"),
    (lambda: zelexp.circle_crossings([[0, 0, 2**53 + 1]], [0, 0, 1]), ValueError,
     r"circle_crossings: c1: the integer 9007199254740993 at index \(0, 2\) is not a float64"),
    (lambda: zelexp.circle_line_crossings([0, 0, 1], np.array([1, 2**60 + 1, 0])), ValueError,
     r"circle_line_crossings: lines: the integer 1152921504606846977 at index 1 is not a float64"),
    (lambda: zelexp.circle_crossings(["a", "b", "c"], [0, 0, 1]), TypeError,
     r"circle_crossings: c1: expected real numbers convertible to float64, got dtype <U1"),
    (lambda: zelexp.circle_crossings([[0, 0, 1], [0, 0]], [0, 0, 1]), TypeError, r"circle_crossings: c1: expected real"),
    (lambda: zelexp.compare_xy(zelexp.circle_crossings([0, 0, 1], [1, 0, 1]).points, [0.0, 1.0]), TypeError,
     r"compare_xy: q: expected zelexp.Points or zelexp.Point, got list"),
    (lambda: zelexp.argsort_points(zelexp.circle_crossings([0, 0, 1], [1, 0, 1]).x), TypeError,
     r"argsort_points: points: expected zelexp.Points or zelexp.Point, got Coordinates"),
    (lambda: zelexp.nearest(zelexp.circle_crossings([0, 0, 1], [1, 0, 1]).points), TypeError,
     r"nearest: x: expected zelexp.Quadratics, zelexp.Quadratic, zelexp.Coordinates or zelexp.Coordinate, "
     r"got Points"),
    (lambda: zelexp.circle_crossings([0, 0, 25], [6, 0, 25]).x[0].compare(zelexp.Quadratic(1, 3, 0, False)),
     TypeError, r"compare: expected a Coordinate, got Quadratic"),
    (lambda: zelexp.compare_xy(zelexp.circle_crossings(np.zeros((3, 3)), [1, 0, 1]).points,
                               zelexp.circle_crossings(np.zeros((4, 3)), [1, 0, 1]).points), ValueError,
     r"compare_xy: the shapes of p \(3, 2\) and q \(4, 2\) do not broadcast together"),
], ids=["circle-shapes", "line-shapes", "last-axis", "zero-d-line", "big-integer", "big-integer-line", "strings",
        "ragged", "compare-xy-type", "argsort-type", "nearest-type", "coordinate-compare-type", "compare-xy-shapes"])
def test_refused_input(call, error, words):
    with pytest.raises(error, match=words):
        call()


@pytest.mark.skipif(np.finfo(np.longdouble).nmant <= 52, reason="long double is a double here")
def test_long_double_input_is_refused_unless_it_is_a_double():
    fine = np.longdouble(1) + np.longdouble(2.0) ** -60
    with pytest.raises(ValueError, match=r"circle_crossings: c2: the value .* at index 0 is not a float64"):
        zelexp.circle_crossings([0, 0, 1], np.array([fine, 0, 1], np.longdouble))
    crossings = zelexp.circle_crossings([0, 0, 25], np.array([6, 0, 25], np.longdouble))
    assert crossings.status == S.TWO


# ---------------------------------------------------------------------------
# The views: indexing, empty slots, read-only state, repr.

def test_indexing_crossings_points_and_coordinates():
    crossings = zelexp.circle_crossings([[0, 0, 25], [0, 0, 25], [0, 0, 1], [0, 0, 2]],
                                        [[6, 0, 25], [10, 0, 25], [5, 0, 1], [1, 1, 3]])
    np.testing.assert_array_equal(crossings.status, [S.TWO, S.TANGENT, S.NONE, S.TWO])
    assert isinstance(crossings[0], zelexp.Crossings) and crossings[0].shape == ()
    part = crossings[1:3]
    np.testing.assert_array_equal(part.status, [S.TANGENT, S.NONE])
    assert part.x[0, 0].compare(crossings.x[1, 0]) == 0
    two = crossings[crossings.status == S.TWO]
    assert two.shape == (2,) and two.points[1, 1].x.compare(crossings.points[3, 1].x) == 0
    picked = crossings[[3, 0]]
    np.testing.assert_array_equal(picked.sigma, crossings.sigma[[3, 0]])
    # Points and coordinates: one slot, many slots, empty slots.
    assert isinstance(crossings.points[0, 1], zelexp.Point)
    assert isinstance(crossings.points[0], zelexp.Points) and crossings.points[0].shape == (2,)
    assert isinstance(crossings.x[0, 1], zelexp.Coordinate) and isinstance(crossings.x[:, 0], zelexp.Coordinates)
    assert crossings.points[1, 1] is None and crossings.x[2, 0] is None
    np.testing.assert_array_equal(crossings.x.mask, [[False, False], [False, True], [True, True], [False, False]])
    point = crossings.points[0, 0]
    assert point.x.compare(crossings.x[0, 0]) == 0 and point.y.compare(crossings.y[0, 0]) == 0
    assert point.sigma == crossings.sigma[0, 0] == -1  # (3, -4) lies right of the line from (0, 0) to (6, 0)
    assert [p is None for p in crossings.points[1]] == [False, True]
    assert len(list(crossings.x)) == 4
    assert crossings.points[..., 0].x.shape == (4,)
    with pytest.raises(IndexError):
        crossings.x[4]
    with pytest.raises(TypeError):
        len(crossings[0])


def test_empty_slots_are_nan_minus_two_and_last():
    crossings = zelexp.circle_crossings([[0, 0, 25], [0, 0, 25], [0, 0, 1]], [[6, 0, 25], [10, 0, 25], [5, 0, 1]])
    near = zelexp.nearest(crossings.x)
    assert np.isnan(near[1, 1]) and np.isnan(near[2]).all()
    np.testing.assert_array_equal(zelexp.compare_xy(crossings.points, crossings.points),
                                  [[0, 0], [0, -2], [-2, -2]])
    np.testing.assert_array_equal(zelexp.argsort_points(crossings.points, axis=None), [0, 1, 2, 3, 4, 5])
    np.testing.assert_array_equal(zelexp.argsort_points(crossings.points[::-1], axis=None), [4, 5, 2, 0, 1, 3])
    with pytest.raises(ValueError, match=r"nearest: x\[1, 1\] is an empty slot: its crossing has fewer points"):
        zelexp.nearest(crossings.x, check=True)
    assert zelexp.nearest(crossings.x[0], check=True).tolist() == [3.0, 3.0]


def test_views_are_read_only_and_made_by_the_functions():
    crossings = zelexp.circle_crossings([0, 0, 25], [[6, 0, 25]])
    for array in (crossings.status, crossings.sigma, crossings.count, crossings.points.mask, crossings.points.sigma):
        with pytest.raises(ValueError, match="read-only"):
            array[...] = 0
    for view in (crossings, crossings.points, crossings.x, crossings.points[0, 0], crossings.x[0, 0]):
        with pytest.raises(AttributeError, match="read-only"):
            view.status = 1
        with pytest.raises(TypeError, match="are made by circle_crossings and circle_line_crossings"):
            type(view)()


def test_coordinate_fields_and_repr():
    # (3, -4) and (3, 4): x = 108/36 (dy = 0), y the roots of 36*y^2 - 576, whose b^2 - a*c =
    # 144^2 is a square: rationals in lowest terms, 3/1 and 4/1.
    crossings = zelexp.circle_crossings([0, 0, 25], [6, 0, 25])
    x, y = crossings.x[0], crossings.y[1]
    assert x.is_rational and x.coefficients == (1, 3, 0) and x.exponent == 0
    assert x.fits_double and x.enclosure == (3.0, 3.0) and x.nearest == 3.0 and not x.lower_root
    assert y.is_rational and y.coefficients == (1, 4, 0) and y.exponent == 0
    assert y.fits_double and y.enclosure == (4.0, 4.0) and y.nearest == 4.0 and not y.lower_root
    assert all(type(v) is int for v in (*x.coefficients, *y.coefficients)) and type(y.exponent) is int
    assert repr(x) == "<zelexp.Coordinate: B/A with A=1, B=3; nearest 3.0 (exact)>"
    assert repr(y) == "<zelexp.Coordinate: B/A with A=1, B=4; nearest 4.0 (exact)>"
    # ((1 - sqrt(15))/4, (1 + sqrt(15))/4) and its conjugate: d2 = 2, rho = 1/2, Delta = 15/4; x
    # the roots of 2*x^2 - x - 7/4, (8, 2, -7) times 2^-2, whose b^2 - a*c = 60 is no square.
    irrational = zelexp.circle_crossings([0, 0, 2], [1, 1, 3]).x[0]
    assert not irrational.is_rational and irrational.lower_root
    a, b, c = irrational.coefficients
    assert (a, b, c, irrational.exponent) == (8, 2, -7, -2)
    assert all(type(v) is int for v in (a, b, c)) and type(irrational.exponent) is int
    lo, hi = irrational.enclosure
    assert lo < hi and lo <= irrational.nearest <= hi
    assert repr(irrational) == ("<zelexp.Coordinate: the lower root of A*x**2 - 2*B*x + C with A=8, B=2, C=-7; "
                                f"nearest {irrational.nearest!r}>")
    assert repr(crossings.points[0]) == "<zelexp.Point (3.0, -4.0) nearest, sigma -1>"
    assert repr(crossings) == "zelexp.Crossings(shape=(), status=array(0, dtype=int8))"
    assert repr(crossings.x).startswith("zelexp.Coordinates(shape=(2,), nearest=array([3., 3.]")
    assert repr(crossings.points).startswith("zelexp.Points(shape=(2,), x=array([3., 3.]), y=array([-4.,  4.])")
    # Huge integers are Python ints of any size.
    big = zelexp.circle_crossings([0, 0, 2.0 ** 120], [2.0 ** 60, 3, 2.0 ** 118])
    assert big.status == S.TWO
    a, b, c = big.y[0].coefficients
    assert max(significant_bits(v) for v in (a, b, c)) > 64


# ---------------------------------------------------------------------------
# Threads.

def test_concurrent_calls_agree():
    circles, _ = circle_set(26, 7)
    c = np.array(circles)
    reference = zelexp.circle_crossings(c[:, None], c[None])
    order = zelexp.argsort_points(reference.points, axis=None)

    def work(_):
        crossings = zelexp.circle_crossings(c[:, None], c[None])
        return crossings.status, zelexp.argsort_points(crossings.points, axis=None), \
            zelexp.compare_xy(crossings.points, reference.points)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for status, got, signs in pool.map(work, range(8)):
            np.testing.assert_array_equal(status, reference.status)
            np.testing.assert_array_equal(got, order)
            np.testing.assert_array_equal(signs, np.where(reference.points.mask, -2, 0))


# ---------------------------------------------------------------------------
# The package README's example of crossing points shows what it says.

def test_readme_example_of_crossings():
    import os
    readme = os.path.join(os.path.dirname(__file__), "..", "README.md")
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("\n## Crossing points\n"):]
    scope = {}
    exec(compile(re.search(r"```python\n(.*?)```", section, re.S).group(1), "python/README.md", "exec"), scope)
    crossings, points, order = scope["crossings"], scope["points"], scope["order"]
    np.testing.assert_array_equal(crossings.status, np.where(np.eye(3, dtype=bool), S.IDENTICAL, S.TWO))
    assert zelexp.compare_xy(points[0, 1], points[1, 0]).tolist() == [0, 0]
    flat = points[np.unravel_index(order, points.shape)]
    assert (zelexp.compare_xy(flat[:11], flat[1:12]) <= 0).all() and flat.mask.tolist() == [False] * 12 + [True] * 6
