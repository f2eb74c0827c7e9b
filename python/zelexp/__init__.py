"""Certified comparisons of quadratic numbers held in numpy arrays.

A quadratic number is one root of a*x**2 - 2*b*x + c, chosen by a flag: with
D = b*b - a*c it is (b - sqrt(D))/a for the lower root and (b + sqrt(D))/a for
the upper one. The coefficients are doubles, taken exactly as they are.

Every answer is certain: the comparisons never divide or take a square root
in floating point; each is decided by a filtered evaluation, then interval
arithmetic, then exact arithmetic where the cheaper ones cannot tell.

    >>> import numpy as np, zelexp
    >>> x = zelexp.Quadratics([1.0, 1.0], [2.0, 2.0], [3.0, 3.0], [True, False])
    >>> zelexp.compare(x, 2.0)            # the roots 1 and 3 against 2
    array([-1,  1], dtype=int8)

Preconditions. The comparisons assume a > 0 and D > 0 (two distinct roots).
Records that break them give whatever the library's formulas give (some sign,
possibly -2); pass check=True to the array functions to have them rejected
with a ValueError that names the first such record, decided exactly. A NaN or
an infinity anywhere gives -2 (unknown) from compare and sign, NaN from
nearest.

Input. Coefficients and scalars may be any real numbers that float64 holds
exactly: float arrays of any dtype, integer arrays, Python numbers, nested
lists; any contiguity and strides. A value that float64 does not hold exactly
(an integer beyond 2**53 that is not a double, a long double with more bits)
is refused with a ValueError rather than rounded, since a rounded coefficient
is another number. Flags are booleans (or integers, nonzero meaning lower).
Shapes broadcast as in numpy. The work runs without the GIL.
"""

import math
import numbers
import operator
from fractions import Fraction

import numpy as np

from . import _core

__all__ = ["Quadratic", "Quadratics", "compare", "sign", "nearest", "argsort"]

# The fault codes of _core.first_fault and _core.fault_one.
_FAULTS = {
    1: "has a coefficient that is not finite",
    2: "breaks a > 0",
    3: "breaks b*b - a*c > 0",
}

_TWO_53 = 2**53


def _exact_float64(values, name):
    """values as a float64 array (a view when it is one), refusing lossy conversions."""
    try:
        array = np.asarray(values)
    except Exception as error:  # ragged lists and the like
        raise TypeError(f"{name}: expected real numbers, got {type(values).__name__} ({error})") from None
    dtype = array.dtype
    if dtype == np.float64:
        return array
    kind = dtype.kind
    if kind not in "biuf":
        raise TypeError(f"{name}: expected real numbers convertible to float64, got dtype {dtype}")
    converted = array.astype(np.float64)
    if kind in "iu":
        big = (array > _TWO_53) | (array < -_TWO_53) if dtype.itemsize > 4 else None
        if big is not None and big.any():
            for flat in np.flatnonzero(big):
                value = int(array.flat[flat])
                if float(value) != value:
                    raise ValueError(f"{name}: the integer {value} at index {_index(flat, array.shape)} "
                                     f"is not a float64; pass it as a float to round it")
    elif kind == "f" and dtype.itemsize > 8:
        same = (converted.astype(dtype) == array) | (np.isnan(array))
        if not same.all():
            flat = int(np.flatnonzero(~same)[0])
            raise ValueError(f"{name}: the value {array.flat[flat]!r} at index {_index(flat, array.shape)} "
                             f"is not a float64; convert it with astype(numpy.float64) to round it")
    return converted


def _flags(values, name="lower"):
    """values as a bool array: booleans, or integers (nonzero means the lower root)."""
    try:
        array = np.asarray(values)
    except Exception as error:
        raise TypeError(f"{name}: expected booleans, got {type(values).__name__} ({error})") from None
    if array.dtype.kind == "b":
        return array
    if array.dtype.kind in "iu":
        return array != 0
    raise TypeError(f"{name}: expected booleans (True for the lower root), got dtype {array.dtype}")


def _index(flat, shape):
    """A flat C-order index as numpy writes it for an array of that shape."""
    if len(shape) == 1:
        return int(flat)
    return tuple(int(i) for i in np.unravel_index(int(flat), shape))


def _exact_scalar(value, name):
    """A Python float equal to value, which must be a real number that a double holds exactly."""
    if isinstance(value, (bool, np.bool_)):
        return float(value)
    if isinstance(value, numbers.Integral):
        value = operator.index(value)
        result = float(value) if abs(value) <= _TWO_53 else None
        if result is None:
            try:
                result = float(value)
            except OverflowError:
                result = None
            if result is None or result != value:
                raise ValueError(f"{name}: the integer {value} is not a float64; pass it as a float to round it")
        return result
    if isinstance(value, numbers.Rational):  # fractions.Fraction and the like
        try:
            result = float(value)
        except OverflowError:
            result = math.inf
        if not math.isfinite(result) or Fraction(result) != value:
            raise ValueError(f"{name}: {value} is not a float64; pass float({value}) to round it")
        return result
    if isinstance(value, (float, np.floating)):
        result = float(value)
        if isinstance(value, np.floating) and np.dtype(type(value)).itemsize > 8:
            if not (np.isnan(value) or np.longdouble(result) == value):
                raise ValueError(f"{name}: {value!r} is not a float64; convert it with float() to round it")
        return result
    raise TypeError(f"{name}: expected a real number, got {type(value).__name__}")


def _float_repr(value):
    """A repr of a float that evaluates back to it, infinities and NaN included."""
    if value != value:
        return "float('nan')"
    if value in (float("inf"), float("-inf")):
        return "float('inf')" if value > 0 else "-float('inf')"
    return repr(value)


class Quadratic:
    """One quadratic number: a root of a*x**2 - 2*b*x + c, the lower one when lower is true.

    Comparisons with another Quadratic or a real number (<, <=, ==, !=, >, >=)
    are certain. float(q) is the double nearest to q (ties to even). Against a
    record with a NaN or an infinity every comparison is False except !=, as
    for a float NaN. Hashing agrees with equality: equal numbers, and a number
    and the float equal to it, hash alike.
    """

    __slots__ = ("_a", "_b", "_c", "_lower")

    def __init__(self, a, b, c, lower):
        """a, b, c: real numbers that a double holds exactly; lower: a boolean."""
        self._a = _exact_scalar(a, "a")
        self._b = _exact_scalar(b, "b")
        self._c = _exact_scalar(c, "c")
        if isinstance(lower, (bool, np.bool_)):
            self._lower = bool(lower)
        elif isinstance(lower, numbers.Integral):
            self._lower = operator.index(lower) != 0
        else:
            raise TypeError(f"lower: expected a boolean (True for the lower root), got {type(lower).__name__}")

    a = property(lambda self: self._a, doc="The coefficient a of a*x**2 - 2*b*x + c.")
    b = property(lambda self: self._b, doc="The coefficient b of a*x**2 - 2*b*x + c.")
    c = property(lambda self: self._c, doc="The coefficient c of a*x**2 - 2*b*x + c.")
    lower = property(lambda self: self._lower, doc="True for the lower root (b - sqrt(b*b - a*c))/a.")

    def _record(self):
        """The record as the arguments of the _core functions."""
        return (self._a, self._b, self._c, self._lower)

    def _compare(self, other):
        """The sign of self - other (-2 when unknown), or NotImplemented for other types."""
        if isinstance(other, Quadratic):
            return _core.compare_one(*self._record(), *other._record())
        if isinstance(other, (numbers.Real, np.bool_)) and not isinstance(other, np.ndarray):
            return _core.compare_one_with_scalar(*self._record(), _exact_scalar(other, "other"))
        return NotImplemented

    def compare(self, other):
        """The sign of self - other: -1, 0 or +1; -2 when a value is not finite."""
        s = self._compare(other)
        if s is NotImplemented:
            raise TypeError(f"compare: expected a Quadratic or a real number, got {type(other).__name__}")
        return s

    def sign(self):
        """The sign of the number: -1, 0 or +1; -2 when a coefficient is not finite."""
        return _core.sign_one(*self._record())

    def is_valid(self):
        """Whether a > 0 and b*b - a*c > 0 (decided exactly), with finite coefficients."""
        return _core.fault_one(self._a, self._b, self._c) == 0

    def __float__(self):
        """The double nearest to the number (ties to even); NaN for a non-finite record."""
        return _core.nearest_one(*self._record())

    def __lt__(self, other):
        """Whether self < other, certain (False when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s == -1

    def __le__(self, other):
        """Whether self <= other, certain (False when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s in (-1, 0)

    def __eq__(self, other):
        """Whether self == other exactly (False when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s == 0

    def __ne__(self, other):
        """Whether self != other (True when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s != 0

    def __gt__(self, other):
        """Whether self > other, certain (False when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s == 1

    def __ge__(self, other):
        """Whether self >= other, certain (False when a value is not finite)."""
        s = self._compare(other)
        return s if s is NotImplemented else s in (0, 1)

    def __hash__(self):
        """The hash of float(self): equal numbers have the same nearest double, and a number
        equal to a float has that float as its nearest double."""
        return hash(float(self))

    def __repr__(self):
        """zelexp.Quadratic(a, b, c, lower=...), which evaluates back to an equal record."""
        return (f"zelexp.Quadratic({_float_repr(self._a)}, {_float_repr(self._b)}, "
                f"{_float_repr(self._c)}, lower={self._lower!r})")


class Quadratics:
    """Quadratic numbers held as arrays: record i is a root of a[i]*x**2 - 2*b[i]*x + c[i].

    Quadratics(a, b, c, lower): a, b, c real numbers (array-like, converted to
    float64 without rounding), lower booleans; the four broadcast to one shape.
    len(x) is the length of the first axis; x[i] is a Quadratic when the index
    selects one record and a Quadratics otherwise. The arrays are kept as
    read-only views (no copy when they are float64 and bool already), so the
    records must not be changed through the caller's arrays while in use.
    """

    __slots__ = ("_a", "_b", "_c", "_lower")

    def __init__(self, a, b, c, lower):
        """a, b, c: array-likes of real numbers (float64 without rounding); lower: booleans."""
        arrays = [_exact_float64(a, "a"), _exact_float64(b, "b"), _exact_float64(c, "c"), _flags(lower)]
        try:
            shape = np.broadcast_shapes(*(v.shape for v in arrays))
        except ValueError:
            shapes = ", ".join(f"{n} {v.shape}" for n, v in zip("abc", arrays[:3]))
            raise ValueError(f"Quadratics: the shapes of {shapes} and lower {arrays[3].shape} "
                             f"do not broadcast together") from None
        # Read-only views, never the caller's array objects themselves.
        self._a, self._b, self._c, self._lower = (np.broadcast_to(v, shape) for v in arrays)

    a = property(lambda self: self._a, doc="The coefficients a, a read-only float64 array.")
    b = property(lambda self: self._b, doc="The coefficients b, a read-only float64 array.")
    c = property(lambda self: self._c, doc="The coefficients c, a read-only float64 array.")
    lower = property(lambda self: self._lower, doc="The flags, a read-only bool array (True: lower root).")
    shape = property(lambda self: self._a.shape, doc="The shape of the set.")
    ndim = property(lambda self: self._a.ndim, doc="The number of axes.")
    size = property(lambda self: self._a.size, doc="The number of records.")

    def _arrays(self):
        """The four arrays, as the arguments of the _core functions."""
        return (self._a, self._b, self._c, self._lower)

    def __len__(self):
        """The length of the first axis (TypeError for a 0-d set, as numpy)."""
        if not self._a.ndim:
            raise TypeError("len() of a 0-d Quadratics")
        return self._a.shape[0]

    def __getitem__(self, index):
        """numpy indexing: a Quadratic for one record, a Quadratics otherwise."""
        parts = [array[index] for array in self._arrays()]
        if np.ndim(parts[0]) == 0:
            return Quadratic(float(parts[0]), float(parts[1]), float(parts[2]), bool(parts[3]))
        return Quadratics(*parts)

    def __iter__(self):
        """The items along the first axis."""
        for i in range(len(self)):
            yield self[i]

    def __repr__(self):
        """zelexp.Quadratics(a=array(...), ...)."""
        return f"zelexp.Quadratics(a={self._a!r}, b={self._b!r}, c={self._c!r}, lower={self._lower!r})"

    def check(self, name="x"):
        """Raises ValueError naming the first record (C order) that is not finite or breaks
        a > 0 or b*b - a*c > 0, decided exactly; returns self otherwise."""
        flat, fault = _core.first_fault(self._a, self._b, self._c)
        if flat >= 0:
            index = _index(flat, self.shape)
            if not self.ndim:
                where = name
            elif isinstance(index, tuple):
                where = f"{name}[{', '.join(map(str, index))}]"
            else:
                where = f"{name}[{index}]"
            a, b, c = (float(v.flat[flat]) for v in (self._a, self._b, self._c))
            raise ValueError(f"{where} = (a={a!r}, b={b!r}, c={c!r}) {_FAULTS[fault]}")
        return self


def _as_set(x, name):
    """x as Quadratics: a Quadratics as it is, a Quadratic as a 0-d set."""
    if isinstance(x, Quadratics):
        return x
    if isinstance(x, Quadratic):
        return Quadratics(x.a, x.b, x.c, x.lower)
    raise TypeError(f"{name}: expected zelexp.Quadratics or zelexp.Quadratic, got {type(x).__name__}")


def _result(array, shape):
    """A 0-d result as a numpy scalar, as numpy's ufuncs give it."""
    return array[()] if shape == () else array


def _broadcast(shape, arrays):
    """Read-only views of the arrays in the common shape (no copies)."""
    return [np.broadcast_to(array, shape) for array in arrays]


def compare(x, y, check=False):
    """The signs of x - y: an int8 array of -1, 0, +1 (-2 only where a value is not finite).

    x: Quadratics (or a Quadratic). y: Quadratics, a Quadratic, or real numbers
    (array-like or scalar) that float64 holds exactly. x and y broadcast as in
    numpy; a mismatch raises ValueError naming both shapes. check=True first
    raises ValueError naming the first record of x (or of y) that breaks a > 0
    or b*b - a*c > 0, decided exactly. A 0-d result is a numpy int8 scalar.
    """
    x = _as_set(x, "compare: x")
    if isinstance(y, (Quadratics, Quadratic)):
        y = _as_set(y, "compare: y")
        shape_y = y.shape
    else:
        if isinstance(y, (str, bytes)):
            raise TypeError(f"compare: y: expected Quadratics or real numbers, got {type(y).__name__}")
        try:
            y = _exact_float64(y, "compare: y")
        except TypeError:
            raise TypeError(f"compare: y: expected Quadratics or real numbers, got {type(y).__name__}") from None
        shape_y = y.shape
    try:
        shape = np.broadcast_shapes(x.shape, shape_y)
    except ValueError:
        raise ValueError(f"compare: the shapes of x {x.shape} and y {shape_y} do not broadcast together") from None
    if check:
        x.check("x")
        if isinstance(y, Quadratics):
            y.check("y")
    if isinstance(y, Quadratics):
        out = _core.compare_records(*_broadcast(shape, x._arrays() + y._arrays()))
    else:
        out = _core.compare_records_with_scalars(*_broadcast(shape, x._arrays() + (y,)))
    return _result(out, shape)


def sign(x, check=False):
    """The signs of the numbers of x: an int8 array of -1, 0, +1 (-2 where a coefficient is
    not finite). check=True: see compare."""
    x = _as_set(x, "sign: x")
    if check:
        x.check("x")
    return _result(_core.sign_of_records(*x._arrays()), x.shape)


def nearest(x, check=False):
    """The doubles nearest to the numbers of x (ties to even, overflow to +-inf as the
    hardware rounds): a float64 array; NaN where a coefficient is not finite. check=True:
    see compare."""
    x = _as_set(x, "nearest: x")
    if check:
        x.check("x")
    return _result(_core.nearest_of_records(*x._arrays()), x.shape)


def argsort(x, check=False):
    """The permutation that sorts the numbers of x: an int64 array of indices into x
    (flat C-order indices for more than one axis, as numpy.argsort(..., axis=None)).

    The order is certain; equal numbers are adjacent (in no particular order:
    the sort is not stable). Records that are not finite or break a > 0 or
    b*b - a*c > 0 have no meaningful order: they come last, in their original
    order; check=True raises ValueError naming the first of them instead.
    """
    x = _as_set(x, "argsort: x")
    if check:
        x.check("x")
    return _core.argsort_records(*x._arrays())
