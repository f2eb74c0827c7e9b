"""Where zelexp follows numpy: the comparison operators of Quadratics, bool(), argsort's axis,
out=, empty input, indexing and iteration. Each is checked against what numpy itself does."""

import math
import operator

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp

RECORDS = oracle.circles_through_points() + oracle.one_ulp_neighbours() + oracle.shared_roots()[:40]

OPERATORS = [
    (operator.lt, lambda s: s == -1),
    (operator.le, lambda s: (s == -1) | (s == 0)),
    (operator.eq, lambda s: s == 0),
    (operator.ne, lambda s: s != 0),
    (operator.gt, lambda s: s == 1),
    (operator.ge, lambda s: (s == 0) | (s == 1)),
]
OPERATOR_IDS = [op.__name__ for op, _ in OPERATORS]
# The operator with its operands swapped: s op x is x swapped(op) s.
SWAPPED = {operator.lt: operator.gt, operator.le: operator.ge, operator.eq: operator.eq,
           operator.ne: operator.ne, operator.gt: operator.lt, operator.ge: operator.le}


def _set(records=RECORDS):
    return zelexp.Quadratics(*oracle.as_arrays(records))


# ---------------------------------------------------------------------------
# The six operators on Quadratics: certified, element by element, broadcasting.

@pytest.mark.parametrize("op,from_sign", OPERATORS, ids=OPERATOR_IDS)
def test_operators_against_sets_match_the_oracle(op, from_sign):
    x = _set()
    rng = np.random.default_rng(17)
    y = x[rng.permutation(len(x))]
    result = op(x, y)
    assert isinstance(result, np.ndarray) and result.dtype == np.bool_ and result.shape == x.shape
    expected = [from_sign(oracle.compare(RECORDS[i], r)) for i, r in
                enumerate(zip(y.a.tolist(), y.b.tolist(), y.c.tolist(), y.lower.tolist()))]
    np.testing.assert_array_equal(result, expected)


@pytest.mark.parametrize("op,from_sign", OPERATORS, ids=OPERATOR_IDS)
def test_operators_against_scalars_and_arrays_match_the_oracle(op, from_sign):
    x = _set()
    near = zelexp.nearest(x)  # the nearest doubles: where naive float comparisons go wrong
    for other in (near, np.nextafter(near, np.inf), 0.75, near.tolist()):
        s = np.broadcast_to(np.asarray(other, float), x.shape)
        expected = [from_sign(oracle.compare_with_scalar(r, float(v))) for r, v in zip(RECORDS, s)]
        np.testing.assert_array_equal(op(x, other), expected)
        # The reflected form, with a numpy array, a list or a float on the left.
        np.testing.assert_array_equal(op(other, x), SWAPPED[op](x, other))
        if isinstance(other, np.ndarray):
            assert isinstance(op(other, x), np.ndarray) and op(other, x).dtype == np.bool_


@pytest.mark.parametrize("op,from_sign", OPERATORS, ids=OPERATOR_IDS)
def test_operators_broadcast_like_numpy(op, from_sign):
    x = zelexp.Quadratics(1.0, 2.0, 3.0, [[True], [False]])  # roots 1 and 3, shape (2, 1)
    s = np.array([0.0, 1.0, 2.0, 3.0, 4.0])
    values = np.array([[1.0], [3.0]])
    np.testing.assert_array_equal(op(x, s), op(values, s))
    q = zelexp.Quadratics(1.0, 2.0, 3.0, [True, False])
    np.testing.assert_array_equal(op(x, q), op(values, np.array([1.0, 3.0])))
    np.testing.assert_array_equal(op(x, q[1]), op(values, 3.0))
    np.testing.assert_array_equal(op(q[0], x), op(1.0, values))
    # 0-d against 0-d: a numpy bool, as for numpy's 0-d arrays.
    zero = op(zelexp.Quadratics(1.0, 2.0, 3.0, True), 1.0)
    assert isinstance(zero, np.bool_) and zero == op(np.array(1.0), 1.0)
    with pytest.raises(ValueError, match=r"\(2, 1\).*\(3, 2\)"):
        op(x, zelexp.Quadratics(np.ones((3, 2)), 2.0, 3.0, True))
    with pytest.raises(ValueError, match=r"\(2, 1\).*\(3, 2\)"):
        op(x, np.zeros((3, 2)))


def test_operators_are_certain_where_floats_are_wrong():
    # sqrt(2) from two records whose naive values differ in the last place.
    p = zelexp.Quadratics([1.0, 3.0], [0.0, 0.0], [-2.0, -6.0], False)
    assert (p == p[::-1]).all() and not (p < p[::-1]).any()
    assert (p != math.sqrt(2.0)).all() and (p > math.sqrt(2.0)).all() == (zelexp.compare(p, math.sqrt(2.0)) > 0).all()
    # Just below 3 (1.5 + sqrt(2.25 - 1e-300)), where the nearest double is 3.
    below = zelexp.Quadratics(1.0, 1.5, 1e-300, False)
    assert float(below[()]) == 3.0
    assert below < 3.0 and not below == 3.0 and below != 3.0


def test_non_finite_records_compare_false_except_not_equal():
    x = zelexp.Quadratics([1.0, math.nan, 1.0], [2.0, 2.0, math.inf], 3.0, True)
    np.testing.assert_array_equal(x < 5.0, [True, False, False])
    np.testing.assert_array_equal(x == 1.0, [True, False, False])
    np.testing.assert_array_equal(x != 1.0, [False, True, True])
    np.testing.assert_array_equal(x >= math.nan, [False, False, False])


def test_operators_with_unsupported_operands():
    x = _set()[:3]
    # As for numpy arrays: == and != against an unrelated object fall back to identity.
    assert (x == "text") is False and (x != "text") is True
    assert (x == None) is False  # noqa: E711
    for op in (operator.lt, operator.le, operator.gt, operator.ge):
        with pytest.raises(TypeError):
            op(x, "text")
        with pytest.raises(TypeError):
            op(x, object())
    with pytest.raises(ValueError, match="not a float64"):
        x < 2**53 + 1
    with pytest.raises(TypeError, match="unhashable"):
        hash(x)


# ---------------------------------------------------------------------------
# bool(): numpy's rule for arrays, on the results and on Quadratics.

@pytest.mark.parametrize("op", [operator.lt, operator.eq, operator.ge], ids=["lt", "eq", "ge"])
def test_bool_of_results_follows_numpy(op):
    x = zelexp.Quadratics([1.0, 1.0], 2.0, 3.0, [True, False])  # 1 and 3
    values = np.array([1.0, 3.0])
    with pytest.raises(ValueError) as ours:
        bool(op(x, 2.0))
    with pytest.raises(ValueError) as numpys:
        bool(op(values, 2.0))
    assert str(ours.value) == str(numpys.value)
    for i in range(2):
        assert bool(op(x[i:i + 1], 2.0)) == bool(op(values[i:i + 1], 2.0))
        assert bool(op(x[i], 2.0)) == bool(op(values[i], 2.0))


def test_bool_of_quadratics_follows_numpy():
    x = zelexp.Quadratics([1.0, 1.0, 1.0], [2.0, 2.0, 0.0], [3.0, 3.0, 0.0 - 1.0], [True, False, True])
    with pytest.raises(ValueError, match="more than one element is ambiguous"):
        bool(x)
    with pytest.raises(ValueError, match="ambiguous"):
        bool(x[:0])
    with pytest.raises(ValueError):
        bool(np.array([1.0, 3.0]))  # numpy does the same
    # One record: whether the number is nonzero, as bool(numpy.array([v])).
    zero = zelexp.Quadratics(1.0, 0.5, 0.0, True)  # roots 0 and 1
    for one, value in ((x[:1], 1.0), (x[1:2], 3.0), (zero, 0.0), (zero[()], 0.0),
                       (zelexp.Quadratics([[1.0]], 0.5, 0.0, False), 1.0)):
        assert bool(one) == bool(np.array([value])), one
    assert bool(zelexp.Quadratic(1.0, math.nan, 3.0, True)) is bool(math.nan)


# ---------------------------------------------------------------------------
# Empty input, len, indexing and iteration.

def test_empty_lists_make_an_empty_set():
    for lower in ([], np.empty(0), np.empty(0, bool), np.empty(0, np.int64)):
        empty = zelexp.Quadratics([], [], [], lower)
        assert empty.shape == (0,) and len(empty) == 0 and list(empty) == []
        assert empty.lower.dtype == np.bool_
        assert zelexp.compare(empty, []).shape == (0,)
        assert zelexp.sign(empty).shape == (0,) and zelexp.nearest(empty).shape == (0,)
        assert (empty < empty).shape == (0,) and (empty == 1.0).dtype == np.bool_
        assert zelexp.argsort(empty).shape == (0,)
    nested = zelexp.Quadratics([[], []], 1.0, 0.0, [])
    assert nested.shape == (2, 0) and zelexp.argsort(nested).shape == (2, 0)
    # Non-empty float flags are still refused.
    with pytest.raises(TypeError, match="lower"):
        zelexp.Quadratics([1.0], 2.0, 3.0, [1.0])


def test_len_indexing_and_iteration():
    x = _set()
    a = x.a
    assert len(x) == len(a)
    for index in (0, 5, -1, -len(x)):
        q = x[index]
        assert isinstance(q, zelexp.Quadratic) and q.a == a[index] and q == x[index]
    for index in (slice(2, 9), slice(None, None, -3), slice(4, 4), np.arange(len(x)) % 2 == 0, [3, 1, 2]):
        part = x[index]
        assert isinstance(part, zelexp.Quadratics)
        np.testing.assert_array_equal(part.a, a[index])
        np.testing.assert_array_equal(part.lower, x.lower[index])
    items = list(x)
    assert len(items) == len(x) and all(isinstance(q, zelexp.Quadratic) for q in items)
    assert [q.compare(0.5) for q in items] == zelexp.compare(x, 0.5).tolist()
    grid = zelexp.Quadratics(np.ones((3, 4)), 2.0, 3.0, True)
    rows = list(grid)
    assert len(rows) == 3 and all(isinstance(r, zelexp.Quadratics) and r.shape == (4,) for r in rows)
    assert isinstance(grid[1, 2], zelexp.Quadratic) and grid[:, 1].shape == (3,)
    for bad in (len(x), -len(x) - 1):
        with pytest.raises(IndexError):
            x[bad]


# ---------------------------------------------------------------------------
# argsort's axis, against numpy.argsort of numbers whose order floats get right.

def _distinct_grid(shape, seed):
    """Records with distinct values that doubles order exactly (roots -v and v of x^2 - v^2
    with v a multiple of 1/8), and those values."""
    rng = np.random.default_rng(seed)
    n = int(np.prod(shape))
    values = rng.permutation(n).astype(float) / 8.0 + 0.125
    lower = rng.integers(0, 2, n).astype(bool)
    signed = np.where(lower, -values, values)
    x = zelexp.Quadratics(np.ones(n).reshape(shape), 0.0, (-values * values).reshape(shape), lower.reshape(shape))
    return x, signed.reshape(shape)


@pytest.mark.parametrize("shape", [(7,), (3, 5), (2, 3, 4), (4, 1, 3), (0, 3), (3, 0)], ids=str)
def test_argsort_axis_matches_numpy(shape):
    x, values = _distinct_grid(shape, seed=len(shape))
    for axis in [None] + list(range(-len(shape), len(shape))):
        ours = zelexp.argsort(x, axis=axis)
        theirs = np.argsort(values, axis=axis)
        assert ours.shape == theirs.shape and ours.dtype == np.int64, axis
        np.testing.assert_array_equal(ours, theirs, err_msg=f"axis={axis}")
    np.testing.assert_array_equal(zelexp.argsort(x), np.argsort(values))  # the default is the last axis
    with pytest.raises(np.AxisError if hasattr(np, "AxisError") else ValueError):
        np.argsort(values, axis=len(shape))
    for bad in (len(shape), -len(shape) - 1):
        with pytest.raises(ValueError, match="out of bounds"):  # numpy's AxisError is a ValueError
            zelexp.argsort(x, axis=bad)


def test_argsort_axis_orders_ties_and_invalid_records_per_row():
    rng = np.random.default_rng(9)
    records = RECORDS[:60]
    x = zelexp.Quadratics(*[v.reshape(6, 10) for v in oracle.as_arrays(records)])
    for axis in (0, 1, -1):
        order = zelexp.argsort(x, axis=axis)
        idx = [np.take_along_axis(v, order, axis=axis) for v in x._arrays()]
        ordered = zelexp.Quadratics(*idx)
        moved = [np.moveaxis(v, axis, -1) for v in ordered._arrays()]
        rows = zelexp.Quadratics(*moved)
        assert (zelexp.compare(rows[..., :-1], rows[..., 1:]) <= 0).all(), axis
    # Invalid records go last within their own row, in their order.
    a = np.array([[1.0, -1.0, 1.0], [0.0, 1.0, 1.0]])
    b = np.array([[2.0, 2.0, 0.0], [1.0, 0.0, 2.0]])
    c = np.array([[3.0, 3.0, -4.0], [0.0, -4.0, 3.0]])
    y = zelexp.Quadratics(a, b, c, True)  # row 0: 1, invalid, -2; row 1: invalid, -2, 1
    np.testing.assert_array_equal(zelexp.argsort(y), [[2, 0, 1], [1, 2, 0]])
    np.testing.assert_array_equal(zelexp.argsort(y, axis=0), [[0, 1, 0], [1, 0, 1]])
    flat = zelexp.argsort(y, axis=None).tolist()  # -2 twice, 1 twice (ties in any order), then 1 and 3
    assert sorted(flat[:2]) == [2, 4] and sorted(flat[2:4]) == [0, 5] and flat[4:] == [1, 3]
    with pytest.raises(ValueError, match=r"x\[0, 1\].*a > 0"):
        zelexp.argsort(y, axis=1, check=True)
    del rng


def test_argsort_axis_of_a_single_number_and_bad_axes():
    one = zelexp.Quadratics(1.0, 2.0, 3.0, True)
    for axis in (None, 0, -1):
        np.testing.assert_array_equal(zelexp.argsort(one, axis=axis), np.argsort(np.array(1.0), axis=axis))
    x = _set()[:4]
    for bad in (1.0, "0", True, np.bool_(False)):
        with pytest.raises(TypeError, match="axis"):
            zelexp.argsort(x, axis=bad)
    np.testing.assert_array_equal(zelexp.argsort(x, axis=np.int64(0)), zelexp.argsort(x))
    with pytest.raises(TypeError):
        zelexp.argsort(x, -1, True)  # check is keyword-only


# ---------------------------------------------------------------------------
# out=, checked as numpy checks a ufunc's output.

def _functions():
    x = zelexp.Quadratics(1.0, 2.0, 3.0, [[True, False, True]])  # shape (1, 3): 1, 3, 1
    return [
        ("compare-scalars", lambda **kw: zelexp.compare(x, np.array([[0.5], [2.0]]), **kw), (2, 3)),
        ("compare-sets", lambda **kw: zelexp.compare(x, zelexp.Quadratics(1.0, 2.0, 3.0, [[True], [False]]), **kw),
         (2, 3)),
        ("sign", lambda **kw: zelexp.sign(x, **kw), (1, 3)),
    ]


FUNCTIONS = _functions()


@pytest.mark.parametrize("name,call,shape", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
@pytest.mark.parametrize("dtype", [np.int8, np.int16, np.int64, np.float64, np.complex128])
def test_out_takes_the_result(name, call, shape, dtype):
    expected = call()
    assert expected.shape == shape
    out = np.full(shape, 7, dtype)
    result = call(out=out)
    assert result is out
    np.testing.assert_array_equal(out, expected)
    # A strided view, and a tuple of one array, as numpy takes them.
    wide = np.full((shape[0], 2 * shape[1]), 7, dtype)
    assert call(out=wide[:, ::2]).base is wide
    np.testing.assert_array_equal(wide[:, ::2], expected)
    np.testing.assert_array_equal(wide[:, 1::2], 7)
    out2 = np.zeros(shape, dtype)
    assert call(out=(out2,)) is out2
    np.testing.assert_array_equal(out2, expected)


@pytest.mark.parametrize("name,call,shape", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_out_broadcasts_the_operands_to_its_shape(name, call, shape):
    # numpy.add(numpy.ones(3), 1, out=numpy.empty((2, 3))) fills both rows.
    big = np.zeros((4,) + shape, np.int8)
    call(out=big)
    np.testing.assert_array_equal(big, np.broadcast_to(call(), big.shape))


@pytest.mark.parametrize("name,call,shape", FUNCTIONS, ids=[f[0] for f in FUNCTIONS])
def test_out_errors_match_numpy(name, call, shape):
    values = np.ones(shape, np.int8)  # numpy.add of int8 arrays has an int8 result, as compare

    def numpy_error(out):
        with pytest.raises(Exception) as error:
            np.add(values, values, out=out)
        return error.type

    cases = [
        (np.zeros(shape[:-1] + (shape[-1] + 1,), np.int8), "shape"),
        (np.zeros((shape[-1],), np.int8) if shape[0] > 1 else np.zeros((2,) + shape[1:] + (5,), np.int8), "shape"),
        (np.zeros(shape, bool), "dtype"),
        (np.zeros(shape, np.uint8), "dtype"),
        (np.zeros(shape, np.int8).tolist(), "numpy array"),
        ((np.zeros(shape, np.int8), np.zeros(shape, np.int8)), "one array"),
    ]
    read_only = np.zeros(shape, np.int16)
    read_only.flags.writeable = False
    cases.append((read_only, "read-only"))
    for out, words in cases:
        expected_type = numpy_error(out)
        # numpy's UFuncTypeError is a TypeError, its AxisError and the like ValueErrors.
        expected_type = TypeError if issubclass(expected_type, TypeError) else ValueError
        assert issubclass(expected_type, Exception)
        with pytest.raises(expected_type, match=words):
            call(out=out)


def test_out_that_shares_memory_with_an_operand():
    # An int8 view of the flags' own bytes: the result must still be right.
    lower = np.array([True, False, True, False])
    x = zelexp.Quadratics(1.0, 2.0, 3.0, lower.copy())
    expected = zelexp.compare(x, 2.0)
    store = np.array([True, False, True, False])
    y = zelexp.Quadratics(1.0, 2.0, 3.0, store)
    out = store.view(np.int8)
    zelexp.compare(y, 2.0, out=out)
    np.testing.assert_array_equal(out, expected)


def test_out_of_a_zero_dimensional_result():
    one = zelexp.Quadratics(1.0, 2.0, 3.0, True)
    out = np.zeros((), np.int8)
    result = zelexp.compare(one, 2.0, out=out)
    assert result is out and out[()] == -1  # numpy gives the 0-d out array itself
    assert zelexp.sign(one, out=out) is out and out[()] == 1
