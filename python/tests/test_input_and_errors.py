"""Input handling: broadcasting, strides and dtypes, non-finite values, and the errors."""

import concurrent.futures
import math

import numpy as np
import pytest

import exact_oracle as oracle
import zelexp

RECORDS = oracle.shared_roots()


def _set(records=RECORDS):
    return zelexp.Quadratics(*oracle.as_arrays(records))


# ---------------------------------------------------------------------------
# Layouts and dtypes: every form gives the answers of the contiguous float64 arrays.

def _layouts(array):
    """The same values as arrays of other layouts: strided, reversed, Fortran order, other dtypes."""
    doubled = np.repeat(array, 2)[::2]
    yield "strided", doubled
    reversed_twice = array[::-1].copy()[::-1]
    yield "negative-stride", reversed_twice
    if array.dtype == np.float64 and np.all(array == array.astype(np.float32)):
        yield "float32", array.astype(np.float32)
    yield "big-endian", array.astype(array.dtype.newbyteorder(">"))
    unaligned = np.zeros(array.size * array.itemsize + 1, np.uint8)[1:].view(array.dtype)
    unaligned[:] = array
    yield "unaligned", unaligned
    if array.dtype == np.float64 and np.all(array == np.round(array)):
        yield "int32", array.astype(np.int32)
        yield "list", array.tolist()


def test_layouts_and_dtypes_give_the_same_answers():
    a, b, c, lower = oracle.as_arrays(RECORDS)
    x = zelexp.Quadratics(a, b, c, lower)
    y = x[::-1]
    expected = zelexp.compare(x, y)
    expected_scalar = zelexp.compare(x, 0.75)
    tried = 0
    for name, a2 in _layouts(a):
        for _, c2 in _layouts(c):
            x2 = zelexp.Quadratics(a2, b, c2, list(lower))
            np.testing.assert_array_equal(zelexp.compare(x2, y), expected, err_msg=name)
            np.testing.assert_array_equal(zelexp.compare(x2, np.float32(0.75)), expected_scalar, err_msg=name)
            tried += 1
    assert tried >= 4


def test_two_dimensional_layouts():
    a, b, c, lower = oracle.as_arrays(RECORDS[:48])
    grid = [v.reshape(6, 8) for v in (a, b, c, lower)]
    x = zelexp.Quadratics(*grid)
    fortran = zelexp.Quadratics(*[np.asfortranarray(v) for v in grid])
    transposed = zelexp.Quadratics(*[v.T.copy().T for v in grid])
    s = np.linspace(-2, 2, 8)
    expected = zelexp.compare(x, s)
    assert expected.shape == (6, 8)
    np.testing.assert_array_equal(zelexp.compare(fortran, s), expected)
    np.testing.assert_array_equal(zelexp.compare(transposed, s), expected)
    np.testing.assert_array_equal(zelexp.compare(x, s[None, :]), expected)
    # Element by element, against the one-record comparison.
    for i in range(6):
        for j in range(8):
            assert expected[i, j] == x[i, j].compare(float(s[j]))
    np.testing.assert_array_equal(zelexp.sign(fortran), zelexp.sign(x))
    np.testing.assert_array_equal(zelexp.nearest(fortran), zelexp.nearest(x))
    np.testing.assert_array_equal(np.sort(zelexp.argsort(fortran, axis=None)), np.arange(48))
    rows = zelexp.argsort(fortran)
    assert rows.shape == (6, 8)
    np.testing.assert_array_equal(np.sort(rows, axis=1), np.tile(np.arange(8), (6, 1)))


def test_broadcasting_follows_numpy():
    x = zelexp.Quadratics(1.0, 2.0, 3.0, [[True], [False]])  # roots 1 and 3, shape (2, 1)
    assert x.shape == (2, 1) and len(x) == 2
    signs = zelexp.compare(x, [0.0, 1.0, 2.0, 3.0, 4.0])
    np.testing.assert_array_equal(signs, [[1, 0, -1, -1, -1], [1, 1, 1, 0, -1]])
    pairs = zelexp.compare(x, zelexp.Quadratics(1.0, 2.0, 3.0, [True, False]))
    np.testing.assert_array_equal(pairs, [[0, -1], [1, 0]])
    # A broadcast coefficient array (stride 0) is read in place.
    wide = zelexp.Quadratics(np.broadcast_to(1.0, (3, 4)), 2.0, 3.0, True)
    np.testing.assert_array_equal(zelexp.compare(wide, 1.0), np.zeros((3, 4), np.int8))


def test_zero_dimensional_and_empty():
    one = zelexp.Quadratics(1.0, 2.0, 3.0, True)
    assert one.shape == () and one.size == 1
    s = zelexp.compare(one, 2.0)
    assert isinstance(s, np.int8) and s == -1
    assert zelexp.sign(one) == 1 and zelexp.nearest(one) == 1.0
    np.testing.assert_array_equal(zelexp.argsort(one), [0])
    assert isinstance(one[()], zelexp.Quadratic)
    with pytest.raises(TypeError):
        len(one)
    assert zelexp.compare(zelexp.Quadratic(1.0, 2.0, 3.0, False), one) == 1
    empty = zelexp.Quadratics(np.empty(0), np.empty(0), np.empty(0), np.empty(0, bool))
    assert zelexp.compare(empty, 1.0).shape == (0,)
    assert zelexp.compare(empty, empty).shape == (0,)
    assert zelexp.argsort(empty).shape == (0,)
    assert zelexp.compare(zelexp.Quadratics(np.ones((2, 0)), 2.0, 3.0, True), 1.0).shape == (2, 0)


def test_indexing():
    x = _set()
    assert isinstance(x[3], zelexp.Quadratic)
    assert isinstance(x[1:4], zelexp.Quadratics) and len(x[1:4]) == 3
    mask = zelexp.sign(x) > 0
    assert len(x[mask]) == int(mask.sum())
    assert [q.a for q in x[:3]] == x.a[:3].tolist()
    with pytest.raises(IndexError):
        x[len(x)]


# ---------------------------------------------------------------------------
# Non-finite values and records outside the preconditions.

def test_non_finite_values_give_unknown():
    a = np.array([1.0, math.nan, 1.0, 1.0, math.inf])
    x = zelexp.Quadratics(a, [2.0, 2.0, math.inf, 2.0, 2.0], 3.0, True)
    np.testing.assert_array_equal(zelexp.compare(x, 0.5), [1, -2, -2, 1, -2])
    np.testing.assert_array_equal(zelexp.compare(x, [math.nan, 0, 0, math.inf, 0]), [-2, -2, -2, -2, -2])
    np.testing.assert_array_equal(zelexp.compare(x, x[0]), [0, -2, -2, 0, -2])
    np.testing.assert_array_equal(zelexp.sign(x), [1, -2, -2, 1, -2])
    nearest = zelexp.nearest(x)
    assert nearest[0] == 1.0 and np.isnan(nearest[[1, 2, 4]]).all()


def test_argsort_puts_invalid_records_last_in_their_order():
    a = np.array([1.0, -1.0, 1.0, math.nan, 1.0, 1.0, 0.0])
    b = np.array([2.0, 2.0, 0.0, 1.0, 1.0, 3.0, 1.0])
    c = np.array([3.0, 3.0, -4.0, 0.0, 1.0, 9.0, 0.0])
    # Valid: 0 (root 1), 2 (root -2); invalid: 1 (a < 0), 3 (NaN), 4 (D = 0), 5 (D = 0), 6 (a = 0).
    x = zelexp.Quadratics(a, b, c, True)
    np.testing.assert_array_equal(zelexp.argsort(x), [2, 0, 1, 3, 4, 5, 6])
    with pytest.raises(ValueError, match=r"x\[1\].*a > 0"):
        zelexp.argsort(x, check=True)


def test_records_outside_the_preconditions_do_not_crash():
    rng = np.random.default_rng(7)
    a, b, c = (rng.normal(size=2000) for _ in range(3))
    a[::7] = 0.0
    x = zelexp.Quadratics(a, b, c, rng.integers(0, 2, 2000))
    for result in (zelexp.compare(x, x[::-1]), zelexp.compare(x, 0.25), zelexp.sign(x)):
        assert set(np.unique(result).tolist()) <= {-2, -1, 0, 1}
    zelexp.nearest(x)
    order = zelexp.argsort(x)
    assert sorted(order.tolist()) == list(range(2000))


# ---------------------------------------------------------------------------
# Errors.

def test_mismatched_shapes_name_both_shapes():
    x = zelexp.Quadratics(np.ones((3, 4)), 2.0, 3.0, True)
    with pytest.raises(ValueError, match=r"\(3, 4\).*\(3,\)"):
        zelexp.compare(x, np.zeros(3))
    with pytest.raises(ValueError, match=r"\(3, 4\).*\(5,\)"):
        zelexp.compare(x, zelexp.Quadratics(np.ones(5), 2.0, 3.0, True))
    with pytest.raises(ValueError, match=r"\(3,\).*\(4,\)"):
        zelexp.Quadratics(np.ones(3), np.ones(4), 3.0, True)


@pytest.mark.parametrize("call", [
    lambda: zelexp.compare(np.ones(3), 1.0),
    lambda: zelexp.compare([1.0, 2.0, 3.0, True], 1.0),
    lambda: zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), "1.0"),
    lambda: zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), [1 + 1j]),
    lambda: zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), object()),
    lambda: zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), np.array(["x"])),
    lambda: zelexp.sign(1.0),
    lambda: zelexp.nearest(None),
    lambda: zelexp.argsort(np.ones(3)),
    lambda: zelexp.Quadratics(["a"], 2.0, 3.0, True),
    lambda: zelexp.Quadratics(np.ones(2, complex), 2.0, 3.0, True),
    lambda: zelexp.Quadratics(1.0, 2.0, 3.0, 0.5),
    lambda: zelexp.Quadratics(1.0, 2.0, 3.0, ["lower"]),
    lambda: zelexp.Quadratics(np.array([None]), 2.0, 3.0, True),
], ids=["x-array", "x-list", "y-str", "y-complex", "y-object", "y-str-array", "sign-float",
        "nearest-none", "argsort-array", "a-str", "a-complex", "lower-float", "lower-str", "a-object"])
def test_wrong_types_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_check_names_the_first_bad_record_decided_exactly():
    tiny = 2.0**-30
    # b*b - a*c = 2^-60 > 0 exactly, though b*b rounds to a*c in doubles.
    b_close = 1.0 + tiny
    c_close = 1.0 + 2 * tiny
    assert b_close * b_close - c_close == 0.0
    # b*b - a*c = 2^-60 - 2^-52 < 0 exactly.
    c_over = c_close + 2.0**-52
    a = np.array([1.0, 1.0, 1.0, 1.0, 1.0])
    b = np.array([2.0, b_close, b_close, 3.0, 2.0])
    c = np.array([3.0, c_close, c_over, 9.0, 3.0])
    x = zelexp.Quadratics(a, b, c, True)
    with pytest.raises(ValueError, match=r"x\[2\].*b\*b - a\*c > 0"):
        zelexp.compare(x, 0.0, check=True)
    ok = x[:2]
    np.testing.assert_array_equal(zelexp.compare(ok, 0.0, check=True), [1, 1])
    assert ok.check() is ok
    with pytest.raises(ValueError, match=r"x\[0\].*b\*b - a\*c > 0"):
        zelexp.sign(x[3:], check=True)  # D = 9 - 9 = 0
    with pytest.raises(ValueError, match=r"y\[1\].*a > 0"):
        zelexp.compare(ok, zelexp.Quadratics([1.0, -2.0], 2.0, 3.0, True), check=True)
    with pytest.raises(ValueError, match=r"x\[1, 0\].*not finite"):
        zelexp.nearest(zelexp.Quadratics([[1.0, 1.0], [math.inf, 1.0]], 2.0, 3.0, True), check=True)
    with pytest.raises(ValueError, match=r"^x = .*a > 0"):
        zelexp.argsort(zelexp.Quadratics(0.0, 2.0, 3.0, True), check=True)
    # Without check the same records are answered by the formulas, without an error.
    assert zelexp.compare(x, 0.0).shape == (5,)


def test_check_on_huge_and_tiny_coefficients():
    # Products beyond the double range: decided exactly all the same.
    x = zelexp.Quadratics([1e300, 1e-300, 2.0**-1000], [1e300, 1e-300, 2.0**-500], [1e300, -1e-300, 2.0**0], True)
    with pytest.raises(ValueError, match=r"x\[0\].*b\*b - a\*c > 0"):
        x.check()
    x[1:2].check()  # D = 2e-600 > 0, though the products underflow
    with pytest.raises(ValueError, match=r"x\[1\].*b\*b - a\*c > 0"):
        x[1:].check()  # D = 2^-1000 - 2^-1000 = 0


def test_values_that_float64_does_not_hold_are_refused():
    with pytest.raises(ValueError, match=r"9007199254740993.*index 1"):
        zelexp.Quadratics(np.array([1, 2**53 + 1], dtype=np.int64), 2.0, 3.0, True)
    with pytest.raises(ValueError, match="not a float64"):
        zelexp.compare(zelexp.Quadratics(1.0, 2.0, 3.0, True), np.array([2**62 + 1], dtype=np.uint64))
    # Integers that doubles hold, big or not, are taken exactly.
    x = zelexp.Quadratics(np.array([1], np.int64), 0, np.array([-(2**62)], np.int64), False)
    assert zelexp.compare(x, 2.0**31)[0] == 0
    if np.finfo(np.longdouble).nmant > 52:
        fine = np.longdouble(1) + np.longdouble(2.0) ** -60
        with pytest.raises(ValueError, match="not a float64"):
            zelexp.Quadratics(np.array([fine]), 2.0, 3.0, True)
        zelexp.Quadratics(np.array([np.longdouble(0.5), np.longdouble(math.nan)]), 2.0, 3.0, True)


def test_the_stored_arrays_are_read_only():
    a = np.ones(3)
    x = zelexp.Quadratics(a, 2.0, 3.0, True)
    with pytest.raises(ValueError):
        x.a[0] = 5.0
    a[0] = 1.0  # the caller's own array stays writable
    same_shape = [np.ones(3), np.full(3, 2.0), np.full(3, 3.0), np.ones(3, bool)]
    y = zelexp.Quadratics(*same_shape)
    for mine in same_shape:
        assert mine.flags.writeable
        mine[0] = mine[0]
    assert not y.b.flags.writeable


# ---------------------------------------------------------------------------
# Threads: the work runs without the GIL, and concurrent calls agree.

def test_concurrent_calls_agree():
    rng = np.random.default_rng(3)
    records = oracle.random_circle_crossings(rng, 4000)
    x = zelexp.Quadratics(*oracle.as_arrays(records))
    y = x[rng.permutation(len(x))]
    expected = zelexp.compare(x, y)
    expected_order = zelexp.argsort(x)
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda _: (zelexp.compare(x, y), zelexp.argsort(x)), range(8)))
    for signs, order in results:
        np.testing.assert_array_equal(signs, expected)
        ordered = x[order]
        assert (zelexp.compare(ordered[:-1], ordered[1:]) <= 0).all()


def test_the_work_runs_without_the_gil():
    # While one thread sorts, another keeps running Python code: the longest
    # pause it sees is a small part of the call (holding the GIL, it would
    # see one pause as long as the call).
    import threading
    import time

    rng = np.random.default_rng(5)
    n = 1_000_000
    a = rng.uniform(1, 2, n)
    b = rng.normal(size=n)
    c = -rng.uniform(1, 2, n)
    x = zelexp.Quadratics(a, b, c, rng.integers(0, 2, n))
    started, done = threading.Event(), threading.Event()
    span = {}

    def work():
        started.set()
        begin = time.perf_counter()
        zelexp.argsort(x)
        span["call"] = (begin, time.perf_counter())
        done.set()

    worker = threading.Thread(target=work)
    worker.start()
    started.wait()
    stamps = []
    while not done.is_set():
        stamps.append(time.perf_counter())
    worker.join()
    begin, end = span["call"]
    inside = [t for t in stamps if begin <= t <= end]
    points = [begin] + inside + [end]
    longest = max(q - p for p, q in zip(points, points[1:]))
    assert end - begin > 0.05
    assert longest < (end - begin) / 2, (longest, end - begin)
