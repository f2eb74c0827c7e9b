"""zelexp.Quadratic, one number, and its agreement with the array functions."""

import math
import operator
from fractions import Fraction

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp

RECORDS = oracle.circles_through_points() + oracle.one_ulp_neighbours() + oracle.proportional()[:20]

OPERATORS = [
    (operator.lt, lambda s: s < 0),
    (operator.le, lambda s: s <= 0),
    (operator.eq, lambda s: s == 0),
    (operator.ne, lambda s: s != 0),
    (operator.gt, lambda s: s > 0),
    (operator.ge, lambda s: s >= 0),
]


@pytest.mark.parametrize("op,expected", OPERATORS, ids=[op.__name__ for op, _ in OPERATORS])
def test_operators_against_quadratics_match_oracle(op, expected):
    for x in RECORDS[::3]:
        for y in RECORDS:
            assert op(zelexp.Quadratic(*x), zelexp.Quadratic(*y)) == expected(oracle.compare(x, y)), (x, y)


@pytest.mark.parametrize("op,expected", OPERATORS, ids=[op.__name__ for op, _ in OPERATORS])
def test_operators_against_floats_match_oracle(op, expected):
    for x in RECORDS:
        q = zelexp.Quadratic(*x)
        n = float(q)
        for s in (n, math.nextafter(n, math.inf), math.nextafter(n, -math.inf), 0.0, 2, np.float32(0.5)):
            assert op(q, s) == expected(oracle.compare_with_scalar(x, float(s))), (x, s)
            # The reflected operator: s op q.
            assert op(s, q) == expected(-oracle.compare_with_scalar(x, float(s))), (x, s)


def test_array_results_equal_elementwise_quadratic_comparisons():
    a, b, c, lower = oracle.as_arrays(RECORDS)
    x = zelexp.Quadratics(a, b, c, lower)
    y = x[::-1]
    signs = zelexp.compare(x, y)
    for i in range(len(x)):
        assert signs[i] == x[i].compare(y[i])
    s = np.linspace(-3, 3, len(x))
    signs = zelexp.compare(x, s)
    for i in range(len(x)):
        assert signs[i] == x[i].compare(float(s[i]))
    np.testing.assert_array_equal(zelexp.sign(x), [q.sign() for q in x])
    np.testing.assert_array_equal(zelexp.nearest(x), [float(q) for q in x])


def test_repr_pastes_back():
    for q in (zelexp.Quadratic(1, 2, 3, True), zelexp.Quadratic(0.1, -1e300, 5e-324, False),
              zelexp.Quadratic(math.inf, -math.inf, math.nan, True)):
        again = eval(repr(q), {"zelexp": zelexp})
        assert isinstance(again, zelexp.Quadratic)
        assert repr(again) == repr(q)
        for name in "abc":
            v, w = getattr(q, name), getattr(again, name)
            assert v == w or (math.isnan(v) and math.isnan(w))
        assert again.lower == q.lower


def test_float_and_hash_agree_with_equality():
    # x^2 - 2 (a = 1, b = 0, c = -2) and its multiples hold sqrt(2): equal numbers, equal hashes.
    root2 = zelexp.Quadratic(1.0, 0.0, -2.0, False)
    assert float(root2) == math.sqrt(2.0)
    assert root2 == zelexp.Quadratic(3.0, 0.0, -6.0, False)
    assert hash(root2) == hash(zelexp.Quadratic(3.0, 0.0, -6.0, False))
    assert root2 != math.sqrt(2.0)  # sqrt(2) is irrational
    one = zelexp.Quadratic(1.0, 2.0, 3.0, True)
    assert one == 1 and one == 1.0 and hash(one) == hash(1.0)
    assert {one, zelexp.Quadratic(2.0, 4.0, 6.0, True), 1.0} == {1.0}


def test_non_finite_records_compare_like_nan():
    q = zelexp.Quadratic(1.0, math.nan, 3.0, True)
    r = zelexp.Quadratic(1.0, 2.0, 3.0, True)
    for other in (r, 1.0, math.inf):
        assert not (q < other or q <= other or q == other or q > other or q >= other)
        assert q != other
    assert not (r < math.nan or r == math.nan or r > math.nan)
    assert q.compare(r) == -2 and q.sign() == -2
    assert math.isnan(float(q))
    assert not q.is_valid() and r.is_valid()


def test_unsupported_operands():
    q = zelexp.Quadratic(1.0, 2.0, 3.0, True)
    with pytest.raises(TypeError):
        q < "1"
    with pytest.raises(TypeError):
        q.compare(None)
    assert (q == "1") is False and (q != "1") is True
    with pytest.raises(TypeError, match="lower"):
        zelexp.Quadratic(1.0, 2.0, 3.0, "lower")
    with pytest.raises(TypeError, match="a"):
        zelexp.Quadratic("1", 2.0, 3.0, True)
    with pytest.raises(TypeError):
        zelexp.Quadratic(1 + 2j, 2.0, 3.0, True)


def test_fractions_that_are_doubles_are_taken_exactly():
    q = zelexp.Quadratic(1.0, 2.0, 3.0, True)  # the number 1
    assert q < Fraction(3, 2) and q == Fraction(2, 2) and zelexp.Quadratic(Fraction(1, 4), 0, -1, False) == 2
    with pytest.raises(ValueError, match="not a float64"):
        q < Fraction(1, 3)
    with pytest.raises(ValueError, match="not a float64"):
        q < Fraction(10**400, 3)


def test_integers_that_are_not_doubles_are_refused():
    with pytest.raises(ValueError, match="not a float64"):
        zelexp.Quadratic(2**53 + 1, 2.0, 3.0, True)
    with pytest.raises(ValueError, match="not a float64"):
        zelexp.Quadratic(1.0, 2.0, 3.0, True) < 2**60 + 1
    with pytest.raises(ValueError, match="not a float64"):
        zelexp.Quadratic(1.0, 2.0, 10**400, True)
    # Integers that are doubles are taken as they are.
    assert zelexp.Quadratic(1, 0, -(2**60), False) == 2**30


def test_array_and_one_record_answers_agree_on_any_input():
    # Whatever the records (NaN, infinities, a <= 0, D <= 0, huge and tiny
    # values), compare on arrays gives what the one-record comparison gives.
    rng = np.random.default_rng(11)
    specials = np.array([math.nan, math.inf, -math.inf, 0.0, -0.0, 1e308, 5e-324, 1.0, -1.0, 2.0**-600])
    n = 3000
    def column():
        v = rng.normal(size=n) * 2.0 ** rng.integers(-40, 41, n)
        pick = rng.random(n) < 0.15
        v[pick] = rng.choice(specials, int(pick.sum()))
        return v
    x = zelexp.Quadratics(column(), column(), column(), rng.integers(0, 2, n))
    y = zelexp.Quadratics(column(), column(), column(), rng.integers(0, 2, n))
    s = column()
    pairs, scalars = zelexp.compare(x, y), zelexp.compare(x, s)
    for i in range(n):
        assert pairs[i] == x[i].compare(y[i]), (repr(x[i]), repr(y[i]))
        assert scalars[i] == x[i].compare(float(s[i])), (repr(x[i]), s[i])
