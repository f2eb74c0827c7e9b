"""zelexp's answers against the exact oracle in fractions, on sets built with exact ties."""

import math
import os
from fractions import Fraction

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp

RNG_SEED = 1515
# Pairs per set when the set has more: ZELEXP_LONG_TESTS=1 checks many more.
MAX_PAIRS = 200000 if os.environ.get("ZELEXP_LONG_TESTS") else 6000


def _sets():
    rng = np.random.default_rng(RNG_SEED)
    base = {
        "shared-roots": oracle.shared_roots(),
        "proportional": oracle.proportional(),
        "circles-through-points": oracle.circles_through_points(),
        "random-circles": oracle.random_circle_crossings(rng, 120),
        "one-ulp": oracle.one_ulp_neighbours(),
        "random-and-relatives": oracle.random_records(rng, 400),
    }
    sets = dict(base)
    for name in ("shared-roots", "proportional", "circles-through-points", "one-ulp"):
        sets[name + "-scaled"] = base[name] + oracle.scaled(base[name])
    return sets


SETS = _sets()


def _pairs(n, rng):
    """Index pairs: all of them when few, a random sample otherwise."""
    if n * n <= MAX_PAIRS:
        i, j = np.meshgrid(np.arange(n), np.arange(n), indexing="ij")
        return i.ravel(), j.ravel()
    return rng.integers(0, n, MAX_PAIRS), rng.integers(0, n, MAX_PAIRS)


@pytest.fixture(params=sorted(SETS), ids=sorted(SETS))
def records(request):
    return SETS[request.param]


def test_sets_hold_exact_ties():
    # The sets are meant to exercise equality: each has equal numbers in distinct records.
    for name in ("shared-roots", "proportional", "circles-through-points"):
        recs = SETS[name]
        ties = sum(1 for i in range(len(recs)) for j in range(i)
                   if recs[i] != recs[j] and oracle.compare(recs[i], recs[j]) == 0)
        assert ties > 0, name


def test_compare_pairs_matches_oracle(records):
    rng = np.random.default_rng(RNG_SEED)
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    i, j = _pairs(len(records), rng)
    signs = zelexp.compare(x[i], x[j])
    assert signs.dtype == np.int8
    expected = np.array([oracle.compare(records[p], records[q]) for p, q in zip(i, j)], dtype=np.int8)
    wrong = np.flatnonzero(signs != expected)
    assert wrong.size == 0, [(records[i[k]], records[j[k]], signs[k], expected[k]) for k in wrong[:5]]


def test_compare_near_relatives_matches_oracle():
    # Each random record against its relative: one ulp apart, scaled through, or its conjugate.
    records = SETS["random-and-relatives"]
    half = len(records) // 2
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    signs = zelexp.compare(x[:half], x[half:])
    expected = [oracle.compare(records[i], records[half + i]) for i in range(half)]
    np.testing.assert_array_equal(signs, expected)
    assert 0 in expected and 1 in expected and -1 in expected


def test_compare_pairs_by_broadcasting_matches_oracle():
    records = SETS["circles-through-points"]
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    n = len(records)
    table = zelexp.compare(x[:, None], x[None, :])
    assert table.shape == (n, n)
    for p in range(n):
        for q in range(n):
            assert table[p, q] == oracle.compare(records[p], records[q]), (records[p], records[q])


def _probe_scalars(record):
    """Doubles at and around the number: its nearest double and neighbours, and the vertex."""
    value = float(Fraction(record[1]) / Fraction(record[0]))
    estimate = float(zelexp.Quadratic(*record))
    out = [value, 0.0, -0.0, 1.0, -1.0]
    for v in (estimate,):
        out += [v, math.nextafter(v, math.inf), math.nextafter(v, -math.inf)]
    return out


def test_compare_with_scalars_matches_oracle(records):
    rng = np.random.default_rng(RNG_SEED)
    chosen = records if len(records) <= 200 else [records[k] for k in rng.integers(0, len(records), 200)]
    rows = [(r, s) for r in chosen for s in _probe_scalars(r)]
    x = zelexp.Quadratics(*oracle.as_arrays([r for r, _ in rows]))
    s = np.array([s for _, s in rows])
    signs = zelexp.compare(x, s)
    expected = np.array([oracle.compare_with_scalar(r, v) for r, v in rows], dtype=np.int8)
    wrong = np.flatnonzero(signs != expected)
    assert wrong.size == 0, [(rows[k], signs[k], expected[k]) for k in wrong[:5]]


def test_sign_matches_oracle(records):
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    expected = np.array([oracle.compare_with_scalar(r, 0.0) for r in records], dtype=np.int8)
    np.testing.assert_array_equal(zelexp.sign(x), expected)


def test_nearest_is_correctly_rounded(records):
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    nearest = zelexp.nearest(x)
    assert nearest.dtype == np.float64
    for record, n in zip(records, nearest.tolist()):
        below, above = math.nextafter(n, -math.inf), math.nextafter(n, math.inf)
        low = (Fraction(below) + Fraction(n)) / 2
        high = (Fraction(n) + Fraction(above)) / 2
        # The number lies between the midpoints around n; on a midpoint n has an even significand.
        s_low, s_high = oracle.compare_with_scalar(record, low), oracle.compare_with_scalar(record, high)
        assert s_low >= 0 and s_high <= 0, (record, n)
        if s_low == 0 or s_high == 0:
            assert math.frexp(n)[0] * 2**53 % 2 == 0, (record, n)


def test_argsort_sorts_by_oracle(records):
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    order = zelexp.argsort(x)
    assert order.dtype == np.int64
    assert sorted(order.tolist()) == list(range(len(records)))
    ordered = [records[k] for k in order]
    for left, right in zip(ordered, ordered[1:]):
        assert oracle.compare(left, right) <= 0, (left, right)
    # Equal numbers adjacent: the distinct values appear in one block each, as in the oracle's sort.
    expected = sorted(records, key=oracle.sort_key())
    blocks = lambda recs: sum(1 for p, q in zip(recs, recs[1:]) if oracle.compare(p, q) != 0)
    assert blocks(ordered) == blocks(expected)


def test_naive_floats_order_some_circle_pairs_wrongly():
    # The reason for the package: on the tied circle crossings, plain floats
    # disagree with the exact order for some pairs, zelexp never does.
    records = SETS["circles-through-points"]
    a, b, c, lower = oracle.as_arrays(records)
    r = np.sqrt(b * b - a * c)
    naive = (b + np.where(lower, -r, r)) / a
    x = zelexp.Quadratics(a, b, c, lower)
    naive_signs = np.sign(naive[:, None] - naive[None, :]).astype(np.int8)
    exact = zelexp.compare(x[:, None], x[None, :])
    assert np.count_nonzero(naive_signs != exact) > 0
