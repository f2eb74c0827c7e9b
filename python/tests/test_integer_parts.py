"""math.floor, math.ceil, math.trunc and round of a Quadratic: exact integers at any magnitude,
checked against the exact oracle's comparisons with integers and half-integers."""

import math
from fractions import Fraction

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp


def _sign_minus(record, value):
    """The exact sign of the record's number minus a rational value."""
    return oracle.compare_with_scalar(record, Fraction(value))


# The defining property of each result r, decided by the oracle.
def _is_floor(record, r):
    return _sign_minus(record, r) >= 0 and _sign_minus(record, r + 1) < 0


def _is_ceil(record, r):
    return _sign_minus(record, r) <= 0 and _sign_minus(record, r - 1) > 0


def _is_trunc(record, r):
    return _is_floor(record, r) if _sign_minus(record, 0) >= 0 else _is_ceil(record, r)


def _is_round(record, r):
    below, above = _sign_minus(record, Fraction(2 * r - 1, 2)), _sign_minus(record, Fraction(2 * r + 1, 2))
    if below < 0 or above > 0:
        return False
    return (below != 0 and above != 0) or r % 2 == 0  # a tie goes to the even neighbour


PARTS = [(math.floor, _is_floor), (math.ceil, _is_ceil), (math.trunc, _is_trunc), (round, _is_round)]
PART_IDS = ["floor", "ceil", "trunc", "round"]


def _records():
    rng = np.random.default_rng(23)
    base = (oracle.shared_roots() + oracle.proportional() + oracle.circles_through_points()
            + oracle.one_ulp_neighbours() + oracle.random_records(rng, 150))
    # Scaled by 2**k for k from -60 to 1000: values near integers, near 2**53 and far beyond.
    scaled = []
    for k in (-3, 1, 20, 52, 53, 54, 60, 120, 1000):
        for a, b, c, lower in base[::7]:
            try:
                record = (a, math.ldexp(b, k), math.ldexp(math.ldexp(c, k), k), lower)
            except OverflowError:
                continue
            if oracle._valid(record):
                scaled.append(record)
    special = [
        (1.0, 1.5, 1e-300, False),           # just below 3, nearest double 3
        (1.0, 1.5, 1e-300, True),            # just above 0
        (1.0, -1.5, 1e-300, True),           # just above -3
        (1.0, 1.5, 1.25, False),             # 2.5 exactly: a tie
        (1.0, 2.0, 3.75, False),             # 2.5 exactly, the upper root of 1.5 and 2.5
        (1.0, -2.0, 3.75, True),             # -2.5
        (1.0, 2.0, 3.0, False),              # 3 exactly
        (1.0, 0.0, -2.0, False),             # sqrt(2)
        (1.0, 2.0**60, 1.0, False),          # 2**61 - 2**-61: the floor 2**61 - 1 is no double
        (1.0, 2.0**60, 1.0, True),           # 2**-61
        (1.0, -(2.0**60), 1.0, True),        # -(2**61) + 2**-61
        (1.0, 2.0**50 + 1, 2.0**51 + 1, False),      # 2**51 + 1, where the exact path takes over
        (1.0, 2.0**50, 2.0**51 - 1, False),          # 2**51 - 1, still on the fast path
        (1.0, 2.0**50 + 0.5, 2.0**50 + 0.25, False),  # 2**51 + 1/2: a tie on the exact path
        (1.0, 2.0**50 + 0.25, 2.0**50 + 0.25, False),  # just below 2**51 + 1/2
        (5e-324, 1e300, 0.0, False),         # beyond the double range: the nearest double is inf
        (5e-324, -1e300, 0.0, True),         # its negative
    ]
    return [r for r in base + scaled if oracle._valid(r)] + special


RECORDS = _records()


@pytest.mark.parametrize("part,holds", PARTS, ids=PART_IDS)
def test_integer_parts_match_the_oracle(part, holds):
    for record in RECORDS:
        r = part(zelexp.Quadratic(*record))
        assert type(r) is int, (record, r)
        assert holds(record, r), (record, r)


@pytest.mark.parametrize("part", [math.floor, math.ceil, math.trunc, round], ids=PART_IDS)
def test_integer_parts_of_doubles_equal_pythons(part):
    # Numbers that are doubles (roots k/8 and halves): the answers Python gives for the floats.
    for value in np.arange(-24, 25) / 8.0:
        for other in (value - 1.0, value + 1.0):
            lo, hi = min(value, other), max(value, other)
            q = zelexp.Quadratic(1.0, (lo + hi) / 2, lo * hi, value == lo)
            assert float(q) == value
            assert part(q) == part(float(value)), (value, other)


def test_values_the_nearest_double_gets_wrong():
    below_three = zelexp.Quadratic(1, 1.5, 1e-300, False)
    assert float(below_three) == 3.0 and math.floor(3.0) == 3
    assert math.floor(below_three) == 2 and math.ceil(below_three) == 3
    assert math.trunc(below_three) == 2 and round(below_three) == 3
    huge = zelexp.Quadratic(1.0, 2.0**60, 1.0, False)  # 2**61 - 2**-61
    assert float(huge) == 2.0**61
    assert math.floor(huge) == 2**61 - 1 and math.ceil(huge) == 2**61 and round(huge) == 2**61
    beyond = zelexp.Quadratic(5e-324, 1e300, 0.0, False)  # 2e300 * 2**1074, an integer
    assert float(beyond) == math.inf
    assert math.floor(beyond) == math.ceil(beyond) == 2 * int(1e300) * 2**1074


def test_round_to_digits_is_exact():
    root2 = zelexp.Quadratic(1.0, 0.0, -2.0, False)
    assert round(root2, 3) == Fraction(1414, 1000) and isinstance(round(root2, 3), Fraction)
    assert round(root2, 0) == 1 and round(root2, -1) == 0
    assert round(zelexp.Quadratic(1.0, 0.0, -(1234.5**2), False), -2) == 1200
    assert round(zelexp.Quadratic(1.0, 1.5, 1.25, False), 0) == 2  # 2.5: ties to even
    assert round(zelexp.Quadratic(1.0, 0.75, 0.3125, False), 1) == Fraction(12, 10)  # 1.25: a tie
    assert round(zelexp.Quadratic(1.0, 1.25, 1.5625 - 2.0**-50, False), 1) == Fraction(13, 10)  # 1.25 + 2**-25
    assert round(zelexp.Quadratic(1.0, 1.25, 1.5625 - 2.0**-50, True), 1) == Fraction(12, 10)  # 1.25 - 2**-25
    # Against sqrt(2) to 40 digits, rounded by Fraction (no tie is that close).
    for digits in range(-2, 25):
        assert round(root2, digits) == round(Fraction(math.isqrt(2 * 10**80), 10**40), digits), digits
    with pytest.raises(TypeError):
        round(root2, 1.5)


@pytest.mark.parametrize("part", [math.floor, math.ceil, math.trunc, round], ids=PART_IDS)
@pytest.mark.parametrize("record,words", [
    ((1.0, math.nan, 3.0, True), "not finite"),
    ((math.inf, 2.0, 3.0, True), "not finite"),
    ((-1.0, 2.0, 3.0, True), "a > 0"),
    ((0.0, 2.0, 3.0, True), "a > 0"),
    ((1.0, 3.0, 9.0, True), r"b\*b - a\*c > 0"),
    ((1.0, 1.0, 2.0, False), r"b\*b - a\*c > 0"),
], ids=["nan", "inf", "a-negative", "a-zero", "double-root", "no-root"])
def test_integer_parts_refuse_records_outside_the_preconditions(part, record, words):
    with pytest.raises(ValueError, match=words):
        part(zelexp.Quadratic(*record))
