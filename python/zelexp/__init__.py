"""Certified comparisons of quadratic numbers held in numpy arrays.

A quadratic number is one root of a*x**2 - 2*b*x + c, chosen by a flag: with
D = b*b - a*c it is (b - sqrt(D))/a for the lower root and (b + sqrt(D))/a for
the upper one. The coefficients are doubles, taken exactly as they are.

Every answer is certain: the comparisons never divide or take a square root
in floating point; each goes through the cascade's stages, semi-static,
fixed-width, dynamic (filtered) and exact, until one of them is certain.

    >>> import numpy as np, zelexp
    >>> x = zelexp.Quadratics([1.0, 1.0], [2.0, 2.0], [3.0, 3.0], [True, False])
    >>> zelexp.compare(x, 2.0)            # the roots 1 and 3 against 2
    array([-1,  1], dtype=int8)
    >>> x < 2.0
    array([ True, False])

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

Crossing points. circle_crossings and circle_line_crossings build the points
where circles (x, y, squared radius) cross each other or lines (p, q, t),
with every coordinate held exactly in integers (Coordinate); compare_xy and
argsort_points order the points by x and then y, nearest gives their
coordinates' nearest doubles, and Coordinates.to_quadratics their records in
doubles where those hold them.
"""

import enum as _enum
import math as _math
import numbers as _numbers
import operator as _operator
from fractions import Fraction as _Fraction

import numpy as _np

from . import _core

__version__ = _core.__version__

__all__ = ["Quadratic", "Quadratics", "compare", "sign", "nearest", "argsort",
           "CrossingStatus", "Crossings", "Points", "Point", "Coordinates", "Coordinate",
           "circle_crossings", "circle_line_crossings", "compare_xy", "argsort_points"]


def __dir__():
    """The public names only: the package's own imports and helpers stay out of dir(zelexp)."""
    return sorted(__all__ + ["__version__"])


# What the errors say of a record, by the fault codes of _core.first_fault and
# _core.fault_one; the compiled module holds the texts beside the codes.
_FAULTS = _core.fault_texts

_TWO_53 = 2**53

# numpy 1.25 moved AxisError to numpy.exceptions; 2.0 dropped the old name.
_AxisError = getattr(getattr(_np, "exceptions", None), "AxisError", None) or _np.AxisError


def _at(flat, shape):
    """' at index i' for an element of an array of that shape; nothing for a 0-d array."""
    return f" at index {_index(flat, shape)}" if shape else ""


def _not_a_float64(name, integer, where=""):
    """The error for an integer that float64 does not hold; where places it in an array."""
    return ValueError(f"{name}: the integer {integer}{where} is not a float64; pass it as a float to round it")


def _exact_float64(values, name):
    """values as a float64 array (a view when it is one), refusing lossy conversions."""
    try:
        array = _np.asarray(values)
    except Exception as error:  # ragged lists and the like
        raise TypeError(f"{name}: expected real numbers, got {type(values).__name__} ({error})") from None
    dtype = array.dtype
    if dtype == _np.float64:
        return array
    kind = dtype.kind
    if kind not in "biuf":
        raise TypeError(f"{name}: expected real numbers convertible to float64, got dtype {dtype}")
    converted = array.astype(_np.float64)
    if kind in "iu":
        big = (array > _TWO_53) | (array < -_TWO_53) if dtype.itemsize > 4 else None
        if big is not None and big.any():
            for flat in _np.flatnonzero(big):
                value = int(array.flat[flat])
                if float(value) != value:
                    raise _not_a_float64(name, value, _at(flat, array.shape))
    elif kind == "f" and dtype.itemsize > 8:
        same = (converted.astype(dtype) == array) | (_np.isnan(array))
        if not same.all():
            flat = int(_np.flatnonzero(~same)[0])
            raise ValueError(f"{name}: the value {array.flat[flat]!r}{_at(flat, array.shape)} "
                             f"is not a float64; convert it with astype(numpy.float64) to round it")
    return converted


def _flags(values, name="lower"):
    """values as a bool array: booleans, or integers (nonzero means the lower root)."""
    try:
        array = _np.asarray(values)
    except Exception as error:
        raise TypeError(f"{name}: expected booleans, got {type(values).__name__} ({error})") from None
    if array.dtype.kind == "b":
        return array
    if array.dtype.kind in "iu":
        return array != 0
    if array.size == 0 and array.dtype.kind in "f":
        return array.astype(bool)  # [] and numpy.empty(0) hold no flag to misread
    raise TypeError(f"{name}: expected booleans (True for the lower root), got dtype {array.dtype}")


def _index(flat, shape):
    """A flat C-order index as numpy writes it for an array of that shape."""
    if len(shape) == 1:
        return int(flat)
    return tuple(int(i) for i in _np.unravel_index(int(flat), shape))


def _exact_scalar(value, name):
    """A Python float equal to value, which must be a real number that a double holds exactly."""
    if isinstance(value, (bool, _np.bool_)):
        return float(value)
    if isinstance(value, _numbers.Integral):
        value = _operator.index(value)
        result = float(value) if abs(value) <= _TWO_53 else None
        if result is None:
            try:
                result = float(value)
            except OverflowError:
                result = None
            if result is None or result != value:
                raise _not_a_float64(name, value)
        return result
    if isinstance(value, _numbers.Rational):  # fractions.Fraction and the like
        try:
            result = float(value)
        except OverflowError:
            result = _math.inf
        if not _math.isfinite(result) or _Fraction(result) != value:
            raise ValueError(f"{name}: {value} is not a float64; pass float({value}) to round it")
        return result
    if isinstance(value, (float, _np.floating)):
        result = float(value)
        if isinstance(value, _np.floating) and _np.dtype(type(value)).itemsize > 8:
            if not (_np.isnan(value) or _np.longdouble(result) == value):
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


def _exact_floor(a, b, c, lower, scale=1):
    """floor(scale * v) for the root v of a valid record, in exact integer arithmetic.

    scale * v is the root of a*x**2 - 2*(b*scale)*x + c*scale**2 with the same
    flag. With the coefficients brought to integers A > 0, B, C and
    R = B*B - A*C > 0 it is (B -+ sqrt(R))/A, and since A is a positive
    integer floor((B + sqrt(R))/A) = (B + isqrt(R)) // A, while
    floor((B - sqrt(R))/A) = (B - ceil(sqrt(R))) // A.
    """
    scale = _Fraction(scale)
    fa, fb, fc = _Fraction(a), _Fraction(b) * scale, _Fraction(c) * scale * scale
    common = _math.lcm(fa.denominator, fb.denominator, fc.denominator)
    ia, ib, ic = (int(v * common) for v in (fa, fb, fc))
    discriminant = ib * ib - ia * ic
    root = _math.isqrt(discriminant)
    if lower:
        if root * root != discriminant:
            root += 1
        return (ib - root) // ia
    return (ib + root) // ia


# Below this magnitude the integers next to a double, and their halves, are
# doubles too: the library's certified comparison with them decides floor,
# ceil and round; beyond, exact integer arithmetic does.
_SMALL = 2.0**51


# The six comparisons of Quadratic and Quadratics, each decided by the sign s
# of self - other (-2 when a value is not finite, which makes all but !=
# false): the method, its truth for s (an int, or int8 signs element by
# element), and its docstring in each class.
_COMPARISONS = (
    ("__lt__", lambda s: s == -1, {
        "Quadratic": "Whether self < other, certain (False when a value is not finite).",
        "Quadratics": "x < other element by element, certain: a bool array.",
        "Coordinate": "Whether self < other, exactly."}),
    ("__le__", lambda s: (s == -1) | (s == 0), {
        "Quadratic": "Whether self <= other, certain (False when a value is not finite).",
        "Quadratics": "x <= other element by element, certain: a bool array.",
        "Coordinate": "Whether self <= other, exactly."}),
    ("__eq__", lambda s: s == 0, {
        "Quadratic": "Whether self == other exactly (False when a value is not finite).",
        "Quadratics": "x == other element by element, exact: a bool array.",
        "Coordinate": "Whether self == other, exactly (False for an object of another type)."}),
    ("__ne__", lambda s: s != 0, {
        "Quadratic": "Whether self != other (True when a value is not finite).",
        "Quadratics": "x != other element by element, exact: a bool array (True where a value is not finite).",
        "Coordinate": "Whether self != other, exactly (True for an object of another type)."}),
    ("__gt__", lambda s: s == 1, {
        "Quadratic": "Whether self > other, certain (False when a value is not finite).",
        "Quadratics": "x > other element by element, certain: a bool array.",
        "Coordinate": "Whether self > other, exactly."}),
    ("__ge__", lambda s: (s == 0) | (s == 1), {
        "Quadratic": "Whether self >= other, certain (False when a value is not finite).",
        "Quadratics": "x >= other element by element, certain: a bool array.",
        "Coordinate": "Whether self >= other, exactly."}),
)


def _comparison(cls, name, truth, doc):
    """The method name of cls: truth(self._compare(other)), NotImplemented passed on."""
    def comparison(self, other):
        s = self._compare(other)
        return s if s is NotImplemented else truth(s)
    comparison.__name__ = name
    comparison.__qualname__ = f"{cls.__name__}.{name}"
    comparison.__doc__ = doc
    return comparison


def _with_comparisons(cls):
    """Class decorator: the six comparisons of _COMPARISONS for cls, whose _compare(other)
    gives the sign(s) of self - other or NotImplemented for an operand it does not take."""
    for name, truth, docs in _COMPARISONS:
        setattr(cls, name, _comparison(cls, name, truth, docs[cls.__name__]))
    return cls


def _integer_part(what, part, doc):
    """Quadratic's method __what__: part(self), where part may take the preconditions for
    granted, after a ValueError naming what for a record that breaks them."""
    def integer_part(self):
        self._require_valid(what)
        return part(self)
    integer_part.__name__ = f"__{what}__"
    integer_part.__qualname__ = f"Quadratic.__{what}__"
    integer_part.__doc__ = doc
    return integer_part


@_with_comparisons
class Quadratic:
    """One quadratic number: a root of a*x**2 - 2*b*x + c, the lower one when lower is true.

    Parameters
    ----------
    a, b, c : real number
        The coefficients, numbers that a double holds exactly (floats,
        integers up to 2**53 or beyond when a double, fractions that are
        doubles); anything else raises ValueError or TypeError.
    lower : bool
        True for the lower root (b - sqrt(b*b - a*c))/a, False for the upper.

    Notes
    -----
    Comparisons with another Quadratic or a real number (<, <=, ==, !=, >,
    >=) are certain. float(q) is the double nearest to q (ties to even).
    math.floor, math.ceil, math.trunc and round give the exact integers,
    decided by certified comparisons with integers (never through the nearest
    double), for records that meet a > 0 and b*b - a*c > 0 (ValueError
    otherwise). bool(q) is whether q is nonzero. Against a record with a NaN
    or an infinity every comparison is False except !=, as for a float NaN.
    Hashing agrees with equality: equal numbers, and a number and the float
    equal to it, hash alike.
    """

    __slots__ = ("_a", "_b", "_c", "_lower")

    def __init__(self, a, b, c, lower):
        self._a = _exact_scalar(a, "a")
        self._b = _exact_scalar(b, "b")
        self._c = _exact_scalar(c, "c")
        if isinstance(lower, (bool, _np.bool_)):
            self._lower = bool(lower)
        elif isinstance(lower, _numbers.Integral):
            self._lower = _operator.index(lower) != 0
        else:
            raise TypeError(f"lower: expected a boolean (True for the lower root), got {type(lower).__name__}")

    a = property(lambda self: self._a, doc="The coefficient a of a*x**2 - 2*b*x + c.")
    b = property(lambda self: self._b, doc="The coefficient b of a*x**2 - 2*b*x + c.")
    c = property(lambda self: self._c, doc="The coefficient c of a*x**2 - 2*b*x + c.")
    lower = property(lambda self: self._lower, doc="True for the lower root (b - sqrt(b*b - a*c))/a.")

    def _record(self):
        """The record as the arguments of the _core functions."""
        return (self._a, self._b, self._c, self._lower)

    # <, <=, ==, !=, > and >= come from _COMPARISONS (see _with_comparisons): each
    # decides by the sign that _compare gives.

    def _compare(self, other):
        """The sign of self - other (-2 when unknown), or NotImplemented for other types."""
        if isinstance(other, Quadratic):
            return _core.compare_one(*self._record(), *other._record())
        if isinstance(other, (_numbers.Real, _np.bool_)) and not isinstance(other, _np.ndarray):
            return _core.compare_one_with_scalar(*self._record(), _exact_scalar(other, "other"))
        return NotImplemented

    def compare(self, other):
        """The sign of self - other.

        Parameters
        ----------
        other : Quadratic or real number
            A real number must be one that a double holds exactly.

        Returns
        -------
        int
            -1, 0 or +1; -2 when a value is not finite.
        """
        s = self._compare(other)
        if s is NotImplemented:
            raise TypeError(f"compare: expected a Quadratic or a real number, got {type(other).__name__}")
        return s

    def sign(self):
        """The sign of the number.

        Returns
        -------
        int
            -1, 0 or +1; -2 when a coefficient is not finite.
        """
        return _core.sign_one(*self._record())

    def is_valid(self):
        """Whether the record meets the comparisons' preconditions.

        Returns
        -------
        bool
            Whether a > 0 and b*b - a*c > 0 (decided exactly), with finite coefficients.
        """
        return _core.fault_one(self._a, self._b, self._c) == 0

    def __float__(self):
        """The double nearest to the number (ties to even); NaN for a non-finite record."""
        return _core.nearest_one(*self._record())

    def __bool__(self):
        """Whether the number is nonzero (True for a non-finite record, as for a float NaN)."""
        return self.sign() != 0

    # Integer parts. Near a double n nearest to the number, with |n| < _SMALL,
    # the number lies between n's integer neighbours k - 1 and k + 1 (k =
    # floor(n)): were it beyond one of them, that integer, a double, would be
    # nearer than n. One certified comparison with k (a double) settles the
    # floor, one with floor + 1/2 (a double too) the rounding. Beyond that
    # magnitude the integers are not all doubles: _exact_floor decides.

    def _require_valid(self, what):
        """Raises ValueError unless the record meets the preconditions."""
        fault = _core.fault_one(self._a, self._b, self._c)
        if fault:
            raise ValueError(f"{what}: {self!r} {_FAULTS[fault]}, so its value is not decided exactly")

    def _negated(self):
        """-self: the root of a*x**2 + 2*b*x + c with the other flag."""
        return Quadratic(self._a, -self._b, self._c, not self._lower)

    def _sign_minus(self, value):
        """The certified sign of self - value, value an integer or half-integer that is a double."""
        return _core.compare_one_with_scalar(*self._record(), float(value))

    def _floor(self):
        """floor(self) for a valid record."""
        n = float(self)
        if abs(n) < _SMALL:
            k = _math.floor(n)
            return k if self._sign_minus(k) >= 0 else k - 1
        return _exact_floor(*self._record())

    def _round_scaled(self, scale):
        """The integer nearest to scale * self (ties to even), in exact integer arithmetic."""
        f = _exact_floor(*self._record(), scale)
        g = _exact_floor(*self._record(), 2 * scale)
        if g == 2 * f:
            return f  # scale * self - f < 1/2
        tie = -_exact_floor(*self._negated()._record(), 2 * scale) == g  # 2 * scale * self == g
        return f if tie and f % 2 == 0 else f + 1

    def _ceil(self):
        """ceil(self) for a valid record: -floor(-self)."""
        return -self._negated()._floor()

    def _trunc(self):
        """trunc(self) for a valid record."""
        return self._floor() if self.sign() >= 0 else self._ceil()

    __floor__ = _integer_part("floor", _floor,
                              "math.floor(q): the largest integer <= q, exact (a Python int of any size).")
    __ceil__ = _integer_part("ceil", _ceil, "math.ceil(q): the smallest integer >= q, exact.")
    __trunc__ = _integer_part("trunc", _trunc, "math.trunc(q): q rounded toward zero, exact.")

    def __round__(self, ndigits=None):
        """round(q) and round(q, ndigits), exact, ties to even.

        Parameters
        ----------
        ndigits : int, optional
            Decimal places (negative: tens, hundreds, ...).

        Returns
        -------
        int or fractions.Fraction
            The nearest integer when ndigits is None; otherwise the nearest
            multiple of 10**-ndigits as an exact Fraction, as
            Fraction.__round__ gives it.
        """
        self._require_valid("round")
        if ndigits is None:
            if abs(float(self)) < _SMALL:
                f = self._floor()
                s = self._sign_minus(f + 0.5)
                return f if s < 0 or (s == 0 and f % 2 == 0) else f + 1
            return self._round_scaled(1)
        scale = _Fraction(10) ** _operator.index(ndigits)
        return _Fraction(self._round_scaled(scale)) / scale

    def __hash__(self):
        """The hash of float(self): equal numbers have the same nearest double, and a number
        equal to a float has that float as its nearest double."""
        return hash(float(self))

    def __repr__(self):
        """zelexp.Quadratic(a, b, c, lower=...), which evaluates back to an equal record."""
        return (f"zelexp.Quadratic({_float_repr(self._a)}, {_float_repr(self._b)}, "
                f"{_float_repr(self._c)}, lower={self._lower!r})")


@_with_comparisons
class Quadratics:
    """Quadratic numbers held as arrays: record i is a root of a[i]*x**2 - 2*b[i]*x + c[i].

    Parameters
    ----------
    a, b, c : array_like of real numbers
        The coefficients, converted to float64 without rounding (a value that
        float64 does not hold exactly raises ValueError).
    lower : array_like of bool
        True for the lower root; integers are taken as nonzero meaning lower.
        The four broadcast to one shape; empty lists give an empty set.

    Notes
    -----
    len(x) is the length of the first axis; x[i] is a Quadratic when the
    index selects one record and a Quadratics otherwise (slices, masks,
    integer arrays); iterating gives the items along the first axis.

    The six comparison operators compare element by element with certainty,
    against another Quadratics, a Quadratic or real numbers, broadcasting as
    numpy does, and give bool arrays (a numpy bool for a 0-d result): x < y is
    compare(x, y) == -1, and so on, so a record with a NaN or an infinity
    compares False except with !=. As for numpy arrays, bool(x) is the truth
    of the only number of a one-record set (whether it is nonzero) and raises
    ValueError otherwise; a Quadratics is not hashable.

    The arrays are kept as read-only views (no copy when they are float64 and
    bool already), so the records must not be changed through the caller's
    arrays while in use.
    """

    __slots__ = ("_a", "_b", "_c", "_lower")

    # numpy's operators defer to the reflected ones here (array < x is x > array).
    __array_ufunc__ = None

    def __init__(self, a, b, c, lower):
        arrays = [_exact_float64(a, "a"), _exact_float64(b, "b"), _exact_float64(c, "c"), _flags(lower)]
        try:
            shape = _np.broadcast_shapes(*(v.shape for v in arrays))
        except ValueError:
            shapes = ", ".join(f"{n} {v.shape}" for n, v in zip("abc", arrays[:3]))
            raise ValueError(f"Quadratics: the shapes of {shapes} and lower {arrays[3].shape} "
                             f"do not broadcast together") from None
        # Read-only views, never the caller's array objects themselves.
        self._a, self._b, self._c, self._lower = (_np.broadcast_to(v, shape) for v in arrays)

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
        if _np.ndim(parts[0]) == 0:
            return Quadratic(float(parts[0]), float(parts[1]), float(parts[2]), bool(parts[3]))
        return Quadratics(*parts)

    def __iter__(self):
        """The items along the first axis."""
        for i in range(len(self)):
            yield self[i]

    def __bool__(self):
        """The truth of the only number (whether it is nonzero); ValueError for any other size."""
        if self.size != 1:
            what = "an empty Quadratics" if self.size == 0 else "a Quadratics with more than one element"
            raise ValueError(f"The truth value of {what} is ambiguous. "
                             f"Use (zelexp.sign(x) != 0).any() or .all()")
        first = [v.reshape(-1)[0] for v in self._arrays()]
        return bool(Quadratic(float(first[0]), float(first[1]), float(first[2]), bool(first[3])))

    def _compare(self, other):
        """compare(self, other), or NotImplemented for an operand compare does not take."""
        try:
            return compare(self, other)
        except TypeError:
            return NotImplemented

    # <, <=, ==, !=, > and >= come from _COMPARISONS (see _with_comparisons): each
    # decides by the signs that _compare gives.

    __hash__ = None  # mutable-looking and compared element by element, as a numpy array

    def __repr__(self):
        """zelexp.Quadratics(a=array(...), ...)."""
        return f"zelexp.Quadratics(a={self._a!r}, b={self._b!r}, c={self._c!r}, lower={self._lower!r})"

    def check(self, name="x"):
        """Raises ValueError naming the first record that breaks the preconditions.

        Parameters
        ----------
        name : str, optional
            The name the message gives the set.

        Returns
        -------
        Quadratics
            self, when every record is finite with a > 0 and b*b - a*c > 0
            (decided exactly).

        Raises
        ------
        ValueError
            Naming the first record in C order that is not finite or breaks a
            precondition, with its coefficients.
        """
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
    return [_np.broadcast_to(array, shape) for array in arrays]


def _take_out(out, shape, name):
    """The caller's out array, checked as a numpy ufunc checks it, and the shape of the result.

    out must be a numpy array (or a tuple of one) that can hold int8 under
    numpy's 'same_kind' casting, writable, whose shape is the broadcast shape
    of the operands or one they broadcast to.
    """
    if isinstance(out, tuple):
        if len(out) != 1:
            raise ValueError(f"{name}: out: expected one array, got a tuple of {len(out)}")
        out = out[0]
    if not isinstance(out, _np.ndarray):
        raise TypeError(f"{name}: out: expected a numpy array, got {type(out).__name__}")
    if not _np.can_cast(_np.int8, out.dtype, casting="same_kind"):
        raise TypeError(f"{name}: out: cannot store the int8 signs in an array of dtype {out.dtype} "
                        f"with casting rule 'same_kind'")
    try:
        full = _np.broadcast_shapes(shape, out.shape)
    except ValueError:
        full = None
    if full != out.shape:
        raise ValueError(f"{name}: out: an array of shape {out.shape} does not match the result's shape {shape}")
    if not out.flags.writeable:
        raise ValueError(f"{name}: out: the array is read-only")
    return out


def _into(out, operands, run):
    """run(destination) writing int8 results, straight into out when it can take them in
    place (int8, C-contiguous, no memory shared with an operand), else through a copy."""
    direct = (out.dtype == _np.int8 and out.flags.c_contiguous
              and not any(_np.may_share_memory(out, v) for v in operands))
    if direct:
        run(out)
    else:
        _np.copyto(out, run(None), casting="same_kind")
    return out


def _deliver(run, operands, out, shape):
    """The result of run: into the caller's out when there is one, else a new array."""
    if out is not None:
        return _into(out, operands, run)
    return _result(run(None), shape)


def _of_each_record(name, x, check, out, kernel):
    """The answers of the function name for the records of one set x, as sign and nearest give them.

    x is taken as a set, out (None for a new array) checked as compare checks
    it, and with check the records first; kernel(records, destination) then
    answers for the four arrays records, writing into destination when it is
    not None.
    """
    x = _as_set(x, f"{name}: x")
    shape = x.shape
    if out is not None:
        out = _take_out(out, shape, name)
        shape = out.shape
    if check:
        x.check("x")
    operands = _broadcast(shape, x._arrays())
    return _deliver(lambda destination: kernel(operands, destination), operands, out, shape)


def compare(x, y, check=False, *, out=None):
    """The certified signs of x - y, element by element.

    Parameters
    ----------
    x : Quadratics or Quadratic
        The numbers on the left.
    y : Quadratics, Quadratic or array_like of real numbers
        The numbers on the right; real numbers must be ones that float64
        holds exactly. x and y broadcast as in numpy.
    check : bool, optional
        First raise ValueError naming the first record of x (or of y) that
        breaks a > 0 or b*b - a*c > 0, decided exactly.
    out : numpy.ndarray, optional
        Where to put the result, as for a numpy ufunc: an array of the
        broadcast shape (or one the operands broadcast to) whose dtype int8
        casts to under 'same_kind'; TypeError or ValueError otherwise.

    Returns
    -------
    numpy.ndarray of int8
        -1, 0, +1 (-2 only where a value is not finite); a numpy int8 scalar
        for a 0-d result; out itself when given.

    Raises
    ------
    ValueError
        Shapes that do not broadcast (naming both), a value float64 does not
        hold exactly, a bad record with check=True, or an out of the wrong shape.
    TypeError
        Operands of other types.
    """
    x = _as_set(x, "compare: x")
    if isinstance(y, (Quadratics, Quadratic)):
        y = _as_set(y, "compare: y")
        shape_y = y.shape
    else:
        try:
            y = _exact_float64(y, "compare: y")  # strings and bytes too: their dtypes are not real numbers
        except TypeError:
            raise TypeError(f"compare: y: expected Quadratics or real numbers, got {type(y).__name__}") from None
        shape_y = y.shape
    try:
        shape = _np.broadcast_shapes(x.shape, shape_y)
    except ValueError:
        raise ValueError(f"compare: the shapes of x {x.shape} and y {shape_y} do not broadcast together") from None
    if out is not None:
        out = _take_out(out, shape, "compare")
        shape = out.shape
    if check:
        x.check("x")
        if isinstance(y, Quadratics):
            y.check("y")
    if isinstance(y, Quadratics):
        operands = _broadcast(shape, x._arrays() + y._arrays())
        run = lambda destination: _core.compare_records(*operands, out=destination)
    else:
        operands = _broadcast(shape, x._arrays() + (y,))
        run = lambda destination: _core.compare_records_with_scalars(*operands, out=destination)
    return _deliver(run, operands, out, shape)


def sign(x, check=False, *, out=None):
    """The certified signs of the numbers of x.

    Parameters
    ----------
    x : Quadratics or Quadratic
    check : bool, optional
        First raise ValueError naming the first record that breaks a > 0 or
        b*b - a*c > 0, decided exactly.
    out : numpy.ndarray, optional
        Where to put the result, as in compare.

    Returns
    -------
    numpy.ndarray of int8
        -1, 0, +1 (-2 where a coefficient is not finite); a numpy int8 scalar
        for a 0-d set; out itself when given.
    """
    return _of_each_record("sign", x, check, out,
                           lambda records, destination: _core.sign_of_records(*records, out=destination))


def nearest(x, check=False):
    """The doubles nearest to the numbers of x.

    Parameters
    ----------
    x : Quadratics, Quadratic, Coordinates or Coordinate
        Quadratic numbers, or exact coordinates of crossing points.
    check : bool, optional
        First raise ValueError naming the first record that breaks a > 0 or
        b*b - a*c > 0, decided exactly; for coordinates, the first empty slot.

    Returns
    -------
    numpy.ndarray of float64
        The correctly rounded values (ties to even, overflow to +-inf as the
        hardware rounds); NaN where a coefficient is not finite or a slot of
        coordinates holds no point; a numpy float64 for a 0-d set.

    Notes
    -----
    Each value is certified by comparisons of the number with doubles, so
    nearest costs far more than compare: about 310 ns per element against
    compare's 8 ns (some 40 times) on 10**5 random records, in a Release
    build on one core of a shared AMD EPYC virtual machine. To order or
    compare numbers, use compare and argsort rather than their nearest
    doubles.
    """
    if isinstance(x, (Coordinates, Coordinate)):
        x = _as_coordinates(x, "nearest: x")
        if check:
            x._require_points("nearest")
        return _result(_core.nearest_of_coordinates(x._store, x._slots, x._axis), x.shape)
    if not isinstance(x, (Quadratics, Quadratic)):
        raise TypeError(f"nearest: x: expected zelexp.Quadratics, zelexp.Quadratic, zelexp.Coordinates or "
                        f"zelexp.Coordinate, got {type(x).__name__}")
    return _of_each_record("nearest", x, check, None, lambda records, _: _core.nearest_of_records(*records))


def argsort(x, axis=-1, *, check=False):
    """The permutations that sort the numbers of x, as numpy.argsort.

    Parameters
    ----------
    x : Quadratics or Quadratic
    axis : int or None, optional
        The axis to sort along (default the last); None sorts the flattened
        set (C order). A 0-d set is sorted as a set of one, as numpy does.
    check : bool, optional
        Raise ValueError naming the first record that breaks a > 0 or
        b*b - a*c > 0 instead of sorting it last.

    Returns
    -------
    numpy.ndarray of int64
        For an axis, indices along it in the shape of x (so that
        numpy.take_along_axis orders each row); for None, flat indices.

    Notes
    -----
    The order is certain; equal numbers are adjacent (in no particular order:
    the sort is not stable). Records that are not finite or break a > 0 or
    b*b - a*c > 0 have no meaningful order: they come last in their row, in
    their original order.
    """
    x = _as_set(x, "argsort: x")
    if axis is not None:
        if isinstance(axis, (bool, _np.bool_)) or not isinstance(axis, _numbers.Integral):
            raise TypeError(f"argsort: axis: expected an integer or None, got {type(axis).__name__}")
        axis = _operator.index(axis)
        ndim = max(x.ndim, 1)
        if not -ndim <= axis < ndim:
            raise _AxisError(f"argsort: axis {axis} is out of bounds for a set of dimension {ndim}")
    if check:
        x.check("x")
    if axis is None or x.ndim <= 1:
        return _core.argsort_records(*x._arrays(), flat=True)
    moved = [_np.moveaxis(v, axis, -1) for v in x._arrays()]
    order = _core.argsort_records(*moved, flat=False)
    return _np.ascontiguousarray(_np.moveaxis(order, -1, axis))


# ---------------------------------------------------------------------------
# Crossing points of circles and lines, exactly.
#
# The library builds each coordinate of a crossing point as a record of exact
# integers (see Coordinate) and keeps the points in a store of the compiled
# module, only those that the crossings have. The views here (Crossings,
# Points, Coordinates) hold int64 arrays of slots, the points' places in the
# store, two for each crossing and -1 where it has fewer, so that indexing,
# slicing and broadcasting are numpy's own.

class CrossingStatus(_enum.IntEnum):
    """What a crossing holds, as Crossings.status gives it (int8 codes).

    TWO (0): two points. TANGENT (1): one point, where the two touch. NONE
    (2): no common point (apart, or one circle inside the other). CONCENTRIC
    (3): different circles about one centre. IDENTICAL (4): the same circle.
    NOT_FINITE (-1): a NaN or an infinity among the inputs. BAD_INPUT (-2): a
    negative squared radius, or a line with p = q = 0.
    """

    TWO = 0
    TANGENT = 1
    NONE = 2
    CONCENTRIC = 3
    IDENTICAL = 4
    NOT_FINITE = -1
    BAD_INPUT = -2


def _read_only(array):
    """array with its writeable flag cleared (views stay views)."""
    array = _np.asarray(array).view()
    array.flags.writeable = False
    return array


def _not_made_here(cls):
    """The error for calling a view's class: its objects come from the crossing functions."""
    return TypeError(f"zelexp.{cls.__name__} objects are made by circle_crossings and circle_line_crossings")


def _made(cls, **fields):
    """An object of the view class cls with its private fields set, bypassing __init__."""
    obj = object.__new__(cls)
    for name, value in fields.items():
        object.__setattr__(obj, name, value)
    return obj


def _where(flat, shape):
    """'[i]', '[i, j]' for an element of an array of that shape; '' for a 0-d one."""
    if not shape:
        return ""
    index = _index(flat, shape)
    return f"[{', '.join(map(str, index))}]" if isinstance(index, tuple) else f"[{index}]"


def _significant_bits(value):
    """The number of bits of |value| from its highest to its lowest set bit (0 for 0)."""
    value = abs(value)
    if not value:
        return 0
    return (value >> ((value & -value).bit_length() - 1)).bit_length()


@_with_comparisons
class Coordinate:
    """One coordinate of a crossing point, exactly: a quadratic number held in integers.

    Made by indexing Coordinates (crossings.x[i, k]), never directly. The
    value is the root of A*x**2 - 2*B*x + C that lower_root picks (A > 0, B*B
    - A*C > 0 and no square), or the rational B/A where is_rational is true
    (the point of a tangency, a coordinate whose square root term vanishes,
    and every root whose b*b - a*c is a square): A, B, C are exact Python ints
    of any size. A root is kept without the common power of two of A, B, C,
    the coefficients of the crossing's formulas being A, B, C times
    2**exponent; a rational is in lowest terms, C = 0 and exponent 0, so that
    equal rationals have equal integers.

    Notes
    -----
    Comparisons with another Coordinate (<, <=, ==, !=, >, >=) are exact, by
    the library's Compare of coordinates; float(c) is the nearest double
    (ties to even), and hashing agrees with equality.
    """

    __slots__ = ("_store", "_slot", "_axis", "_fields_cache")

    def __init__(self, *args, **kwargs):
        raise _not_made_here(Coordinate)

    def _fields(self):
        """The fields from the compiled module, fetched once."""
        try:
            return self._fields_cache
        except AttributeError:
            fields = _core.coordinate_fields(self._store, self._slot, self._axis)
            object.__setattr__(self, "_fields_cache", fields)
            return fields

    is_rational = property(lambda self: self._fields()[0],
                           doc="Whether the value is the rational B/A (in lowest terms; C and exponent are then 0).")
    lower_root = property(lambda self: self._fields()[1] and not self._fields()[0],
                          doc="True for the lower root (B - sqrt(B*B - A*C))/A; False for the upper one "
                              "and for a rational.")
    fits_double = property(lambda self: self._fields()[2],
                           doc="Whether doubles hold the library's record exactly: A, B, C times "
                               "2**exponent, or (2*A, B, 0) for a rational B/A (whose roots are 0 and B/A).")
    coefficients = property(lambda self: self._fields()[3:6],
                            doc="(A, B, C), exact Python ints.")
    exponent = property(lambda self: self._fields()[6],
                        doc="The power of two that scales (A, B, C) to the coefficients of the formulas "
                            "(0 for a rational).")
    nearest = property(lambda self: self._fields()[9], doc="The double nearest to the value (ties to even).")
    enclosure = property(lambda self: self._fields()[7:9],
                         doc="(lo, hi): doubles with lo <= value <= hi, equal exactly when the value is a double.")

    def _compare(self, other):
        """The sign of self - other, or NotImplemented for another type."""
        if not isinstance(other, Coordinate):
            return NotImplemented
        return int(_core.compare_coordinates(self._store, _np.array(self._slot, _np.int64), self._axis,
                                             other._store, _np.array(other._slot, _np.int64), other._axis))

    def compare(self, other):
        """The exact sign of self - other.

        Parameters
        ----------
        other : Coordinate

        Returns
        -------
        int
            -1, 0 or +1.
        """
        s = self._compare(other)
        if s is NotImplemented:
            raise TypeError(f"compare: expected a Coordinate, got {type(other).__name__}")
        return s

    # <, <=, ==, !=, > and >= come from _COMPARISONS (see _with_comparisons).

    def __float__(self):
        """The double nearest to the value (ties to even)."""
        return self.nearest

    def __hash__(self):
        """The hash of the nearest double: equal values have the same one."""
        return hash(self.nearest)

    def __setattr__(self, name, value):
        raise AttributeError("zelexp.Coordinate objects are read-only")

    def __repr__(self):
        """<zelexp.Coordinate: what the value is, its integers and nearest double>."""
        a, b, c = self.coefficients
        exact = " (exact)" if self.enclosure[0] == self.enclosure[1] else ""
        if self.is_rational:
            what = f"B/A with A={a}, B={b}"
        else:
            root = "lower" if self.lower_root else "upper"
            what = f"the {root} root of A*x**2 - 2*B*x + C with A={a}, B={b}, C={c}"
        return f"<zelexp.Coordinate: {what}; nearest {self.nearest!r}{exact}>"



class _SlotView:
    """What Points and Coordinates share: a store and an int64 array of its slots (-1: empty)."""

    __slots__ = ()

    def __init__(self, *args, **kwargs):
        raise _not_made_here(type(self))

    shape = property(lambda self: self._slots.shape, doc="The shape of the array.")
    ndim = property(lambda self: self._slots.ndim, doc="The number of axes.")
    size = property(lambda self: self._slots.size, doc="The number of slots.")
    mask = property(lambda self: _read_only(self._slots == -1),
                    doc="A bool array, True where a slot is empty (its crossing has fewer points), "
                        "as numpy.ma masks what is missing.")

    def __len__(self):
        """The length of the first axis (TypeError for a 0-d array, as numpy)."""
        if not self._slots.ndim:
            raise TypeError(f"len() of a 0-d {type(self).__name__}")
        return self._slots.shape[0]

    def __iter__(self):
        """The items along the first axis."""
        for i in range(len(self)):
            yield self[i]

    def __setattr__(self, name, value):
        raise AttributeError(f"zelexp.{type(self).__name__} objects are read-only")

    def _require_points(self, name):
        """Raises ValueError naming the first empty slot."""
        empty = _np.flatnonzero(self._slots == -1)
        if empty.size:
            raise ValueError(f"{name}: x{_where(int(empty[0]), self.shape)} is an empty slot: "
                             f"its crossing has fewer points")


class Coordinates(_SlotView):
    """Exact coordinates of crossing points held as an array: crossings.x, crossings.y, points.x.

    Made by the crossing functions, never directly. x[i] is a Coordinate
    where the index selects one slot holding a point, None where it selects
    an empty slot, and a Coordinates otherwise (numpy indexing: slices,
    masks, integer arrays); mask is True at the empty slots.
    zelexp.nearest(x) gives their nearest doubles (NaN at the empty slots).
    """

    __slots__ = ("_store", "_slots", "_axis")

    def __getitem__(self, index):
        """numpy indexing: a Coordinate (or None for an empty slot) for one slot, a Coordinates otherwise."""
        slots = self._slots[index]
        if _np.ndim(slots) == 0:
            slot = int(slots)
            return None if slot == -1 else _made(Coordinate, _store=self._store, _slot=slot, _axis=self._axis)
        return _made(Coordinates, _store=self._store, _slots=_read_only(slots), _axis=self._axis)

    def __repr__(self):
        """zelexp.Coordinates(shape=..., nearest=array(...)), empty slots as nan."""
        return (f"zelexp.Coordinates(shape={self.shape}, "
                f"nearest={_core.nearest_of_coordinates(self._store, self._slots, self._axis)!r})")

    def to_quadratics(self, strict=True):
        """Records in doubles with the same numbers, exactly, as a Quadratics.

        Parameters
        ----------
        strict : bool, optional
            True: raise ValueError when a coordinate has no such record. False:
            give those that have one, and a mask.

        Returns
        -------
        Quadratics, or (Quadratics, numpy.ndarray of bool) when strict is False
            The records in the shape of the coordinates; with strict=False also
            the bool array that is True where a coordinate has its record. A
            coordinate of the quadratic form becomes its (A, B, C) and flag on a
            scale of a power of two (its 2**exponent where doubles hold that);
            a rational B/A the root other than 0 of (2*A, B, 0), and 0 the lower
            root of (2, 1, 0). Empty slots, and with strict=False the
            coordinates without a record, hold NaN records, which compare as -2
            and sort last.

        Raises
        ------
        ValueError
            With strict=True, naming the first coordinate (C order) whose
            integers need more than the 53 significant bits of a float64, or
            lie beyond its exponent range, with the bits they need.
        """
        a, b, c, lower, faults = _core.records_of_coordinates(self._store, self._slots, self._axis)
        records = Quadratics(a, b, c, lower)
        if not strict:
            return records, _read_only(faults == 0)
        bad = _np.flatnonzero(faults >= 2)
        if bad.size:
            flat = int(bad[0])
            coordinate = self[_index(flat, self.shape)] if self.shape else self[()]
            raise ValueError(f"to_quadratics: the {'xy'[self._axis]}-coordinate{_at(flat, self.shape)} "
                             f"{self._why_no_record(coordinate, faults.flat[flat])}; "
                             f"to_quadratics(strict=False) gives the records that fit and a mask")
        return records

    @staticmethod
    def _why_no_record(coordinate, fault):
        """What keeps a coordinate from a record in doubles, with the bits its integers need."""
        a, b, c = coordinate.coefficients
        named = {"A": a, "B": b} if coordinate.is_rational else {"A": a, "B": b, "C": c}
        if fault == 2:
            name, bits = max(((n, _significant_bits(v)) for n, v in named.items()), key=lambda item: item[1])
            return f"needs {bits} significant bits in its integer {name}, more than the 53 of a float64"
        tops = [abs(v).bit_length() for v in named.values() if v]
        lows = [(abs(v) & -abs(v)).bit_length() - 1 for v in named.values() if v]
        return (f"has integers that span {max(tops) - min(lows)} bits, beyond the exponent range of a float64 "
                f"(2**-1074 to 2**1024)")


class Point:
    """One crossing point: exact coordinates x and y, and which point of its crossing it is.

    Made by indexing Points (crossings.points[i, k]), never directly.
    """

    __slots__ = ("_store", "_slot", "_sigma")

    def __init__(self, *args, **kwargs):
        raise _not_made_here(Point)

    x = property(lambda self: _made(Coordinate, _store=self._store, _slot=self._slot, _axis=0),
                 doc="The x-coordinate, a Coordinate.")
    y = property(lambda self: _made(Coordinate, _store=self._store, _slot=self._slot, _axis=1),
                 doc="The y-coordinate, a Coordinate.")
    sigma = property(lambda self: self._sigma,
                     doc="+1 for the point left of the directed line from the first centre to the second "
                         "(of the normal (p, q) for a line), -1 for the other, 0 for a point of tangency.")

    def __setattr__(self, name, value):
        raise AttributeError("zelexp.Point objects are read-only")

    def __repr__(self):
        """<zelexp.Point (x, y) as nearest doubles, sigma>."""
        return f"<zelexp.Point ({self.x.nearest!r}, {self.y.nearest!r}) nearest, sigma {self.sigma:+d}>"


class Points(_SlotView):
    """Crossing points held as an array, each with exact coordinates: crossings.points.

    Made by the crossing functions, never directly. p[i] is a Point where
    the index selects one slot holding a point, None where it selects an
    empty slot, and a Points otherwise (numpy indexing); mask is True at the
    empty slots. x and y are the coordinates, sigma which point of its
    crossing each is.
    """

    __slots__ = ("_store", "_slots", "_sigma")

    def __getitem__(self, index):
        """numpy indexing: a Point (or None for an empty slot) for one slot, a Points otherwise."""
        slots = self._slots[index]
        if _np.ndim(slots) == 0:
            slot = int(slots)
            return None if slot == -1 else _made(Point, _store=self._store, _slot=slot, _sigma=int(self._sigma[index]))
        return _made(Points, _store=self._store, _slots=_read_only(slots), _sigma=_read_only(self._sigma[index]))

    x = property(lambda self: _made(Coordinates, _store=self._store, _slots=self._slots, _axis=0),
                 doc="The x-coordinates, a Coordinates of the same shape.")
    y = property(lambda self: _made(Coordinates, _store=self._store, _slots=self._slots, _axis=1),
                 doc="The y-coordinates, a Coordinates of the same shape.")
    sigma = property(lambda self: self._sigma,
                     doc="int8: +1 for the point left of the directed line from the first centre to the second "
                         "(of the normal (p, q) for a line), -1 for the other, 0 for a point of tangency and "
                         "an empty slot.")

    def __repr__(self):
        """zelexp.Points(shape=..., x=array(...), y=array(...)) with nearest doubles, empty slots as nan."""
        x = _core.nearest_of_coordinates(self._store, self._slots, 0)
        y = _core.nearest_of_coordinates(self._store, self._slots, 1)
        return f"zelexp.Points(shape={self.shape}, x={x!r}, y={y!r})"


class Crossings:
    """The crossing points of pairs of circles, or of circles and lines, exactly.

    Made by circle_crossings and circle_line_crossings. With the pairs' shape
    S: status is the int8 array of S with the CrossingStatus codes; points, x,
    y and sigma have the shape S + (2,), the points of each pair in the order
    of x and then y, and empty slots where a pair has fewer than two (one for
    a tangency, none otherwise): None when indexed, True in mask, NaN from
    nearest, -2 from compare_xy, last from argsort_points.

    Notes
    -----
    c[index] selects pairs by numpy indexing on S and gives a Crossings.
    """

    __slots__ = ("_store", "_status", "_slots", "_sigma")

    def __init__(self, *args, **kwargs):
        raise _not_made_here(Crossings)

    status = property(lambda self: self._status,
                      doc="int8, the pairs' shape: the CrossingStatus codes (0 two, 1 tangent, 2 none, "
                          "3 concentric, 4 identical, -1 not finite, -2 bad input).")
    shape = property(lambda self: self._status.shape, doc="The pairs' shape.")
    count = property(lambda self: _read_only(_np.sum(self._slots != -1, axis=-1, dtype=_np.int8)),
                     doc="int8, the pairs' shape: the number of points of each pair (2, 1 or 0).")
    points = property(lambda self: _made(Points, _store=self._store, _slots=self._slots, _sigma=self._sigma),
                      doc="The points, a Points of the pairs' shape and 2.")
    x = property(lambda self: _made(Coordinates, _store=self._store, _slots=self._slots, _axis=0),
                 doc="The points' x-coordinates, a Coordinates of the pairs' shape and 2.")
    y = property(lambda self: _made(Coordinates, _store=self._store, _slots=self._slots, _axis=1),
                 doc="The points' y-coordinates, a Coordinates of the pairs' shape and 2.")
    sigma = property(lambda self: self._sigma,
                     doc="int8, the pairs' shape and 2: which point of its pair each is (see Points.sigma).")

    def __len__(self):
        """The number of pairs along the first axis (TypeError for a 0-d set, as numpy)."""
        if not self._status.ndim:
            raise TypeError("len() of a 0-d Crossings")
        return self._status.shape[0]

    def __getitem__(self, index):
        """The pairs that numpy indexing of the pairs' shape selects, as a Crossings."""
        rows = _np.arange(self._status.size).reshape(self._status.shape)[index]
        return _made(Crossings, _store=self._store, _status=_read_only(self._status.reshape(-1)[rows]),
                     _slots=_read_only(self._slots.reshape(-1, 2)[rows]),
                     _sigma=_read_only(self._sigma.reshape(-1, 2)[rows]))

    def __setattr__(self, name, value):
        raise AttributeError("zelexp.Crossings objects are read-only")

    def __repr__(self):
        """zelexp.Crossings(shape=..., status=array(...))."""
        return f"zelexp.Crossings(shape={self.shape}, status={self._status!r})"


def _crossings(made):
    """A Crossings from what _core.cross_circles or cross_circle_lines gives."""
    store, status, slots, sigma = made
    return _made(Crossings, _store=store, _status=_read_only(status), _slots=_read_only(slots),
                 _sigma=_read_only(sigma))


def _triples(values, name, what):
    """values as a float64 array whose last axis holds three numbers (what they are)."""
    array = _exact_float64(values, name)
    if array.ndim == 0 or array.shape[-1] != 3:
        raise ValueError(f"{name}: expected an array of shape (..., 3) of {what}, got shape {array.shape}")
    return array


def _pair_operands(name, first, first_name, second, second_name):
    """The six float64 arrays of two (..., 3) arrays, broadcast to their rows' common shape."""
    try:
        shape = _np.broadcast_shapes(first.shape[:-1], second.shape[:-1])
    except ValueError:
        raise ValueError(f"{name}: the shapes of {first_name} {first.shape} and {second_name} {second.shape} "
                         f"do not broadcast together") from None
    return _broadcast(shape, [first[..., k] for k in range(3)] + [second[..., k] for k in range(3)])


def circle_crossings(c1, c2):
    """The crossing points of pairs of circles, exactly.

    Parameters
    ----------
    c1, c2 : array_like of shape (..., 3)
        Circles as (x, y, s): centre (x, y), squared radius s, numbers that
        float64 holds exactly. The shapes without their last axis broadcast
        as in numpy.

    Returns
    -------
    Crossings
        For each pair, its status and points (see Crossings). Circles that
        are tangent, concentric, identical, apart or nested, and inputs with a
        NaN, an infinity or a negative s, give their status, never an error.

    Raises
    ------
    ValueError
        A last axis other than 3, shapes that do not broadcast (naming both),
        or a value that float64 does not hold exactly.
    TypeError
        Input that is not real numbers.

    Notes
    -----
    For circles (x1, y1, s1), (x2, y2, s2) with dx = x2 - x1, dy = y2 - y1,
    d2 = dx**2 + dy**2, rho = (d2 + s1 - s2)/2 and Delta = s1*d2 - rho**2,
    the points are (x1 + (rho*dx - sigma*dy*sqrt(Delta))/d2, y1 + (rho*dy +
    sigma*dx*sqrt(Delta))/d2), sigma = +1 and -1, each coordinate held exactly.
    """
    first = _triples(c1, "circle_crossings: c1", "circles (x, y, squared radius)")
    second = _triples(c2, "circle_crossings: c2", "circles (x, y, squared radius)")
    return _crossings(_core.cross_circles(*_pair_operands("circle_crossings", first, "c1", second, "c2")))


def circle_line_crossings(c, lines):
    """The crossing points of circles and lines, exactly.

    Parameters
    ----------
    c : array_like of shape (..., 3)
        Circles as (x, y, s): centre (x, y), squared radius s.
    lines : array_like of shape (..., 3)
        Lines as (p, q, t): the points where p*x + q*y + t = 0. Both hold
        numbers that float64 holds exactly; the shapes without their last
        axis broadcast as in numpy.

    Returns
    -------
    Crossings
        For each pair, its status and points (see Crossings): two, tangent or
        none; not finite for a NaN or an infinity, bad input for a negative s
        or p = q = 0, never an error.

    Raises
    ------
    ValueError
        A last axis other than 3, shapes that do not broadcast (naming both),
        or a value that float64 does not hold exactly.
    TypeError
        Input that is not real numbers.

    Notes
    -----
    The points are those of circle_crossings with (dx, dy) = (p, q), d2 =
    p**2 + q**2, rho = -(t + p*x + q*y) and Delta = s*d2 - rho**2: sigma =
    +1 lies to the left of the normal (p, q).
    """
    circles = _triples(c, "circle_line_crossings: c", "circles (x, y, squared radius)")
    lines = _triples(lines, "circle_line_crossings: lines", "lines (p, q, t)")
    return _crossings(_core.cross_circle_lines(*_pair_operands("circle_line_crossings", circles, "c", lines, "lines")))


def _as_points(p, name):
    """p as Points: Points as they are, a Point as a 0-d array."""
    if isinstance(p, Points):
        return p
    if isinstance(p, Point):
        return _made(Points, _store=p._store, _slots=_read_only(_np.array(p._slot, _np.int64)),
                     _sigma=_read_only(_np.array(p._sigma, _np.int8)))
    raise TypeError(f"{name}: expected zelexp.Points or zelexp.Point, got {type(p).__name__}")


def _as_coordinates(x, name):
    """x as Coordinates: Coordinates as they are, a Coordinate as a 0-d array."""
    if isinstance(x, Coordinates):
        return x
    if isinstance(x, Coordinate):
        return _made(Coordinates, _store=x._store, _slots=_read_only(_np.array(x._slot, _np.int64)), _axis=x._axis)
    raise TypeError(f"{name}: expected zelexp.Coordinates or zelexp.Coordinate, got {type(x).__name__}")


def compare_xy(p, q):
    """The exact signs of the lexicographic order of points: x first, y where the x are equal.

    Parameters
    ----------
    p, q : Points or Point
        Crossing points, of any crossings; their shapes broadcast as in numpy.

    Returns
    -------
    numpy.ndarray of int8
        -1 where p comes first, +1 where q does, 0 where they are the same
        point; -2 where a slot is empty. A numpy int8 scalar for a 0-d result.

    Raises
    ------
    ValueError
        Shapes that do not broadcast (naming both).
    TypeError
        Operands of other types.
    """
    p = _as_points(p, "compare_xy: p")
    q = _as_points(q, "compare_xy: q")
    try:
        shape = _np.broadcast_shapes(p.shape, q.shape)
    except ValueError:
        raise ValueError(f"compare_xy: the shapes of p {p.shape} and q {q.shape} do not broadcast together") from None
    slots_p, slots_q = _broadcast(shape, [p._slots, q._slots])
    return _result(_core.compare_points(p._store, slots_p, q._store, slots_q), shape)


def argsort_points(points, axis=-1):
    """The permutations that sort points by x and then y, exactly, as numpy.argsort.

    Parameters
    ----------
    points : Points or Point
    axis : int or None, optional
        The axis to sort along (default the last); None sorts the flattened
        array (C order).

    Returns
    -------
    numpy.ndarray of int64
        For an axis, indices along it in the shape of points (so that
        numpy.take_along_axis orders each row); for None, flat indices.

    Notes
    -----
    The sort is stable: equal points keep their order. Empty slots come last
    in their row, in their order.
    """
    points = _as_points(points, "argsort_points: points")
    if axis is not None:
        if isinstance(axis, (bool, _np.bool_)) or not isinstance(axis, _numbers.Integral):
            raise TypeError(f"argsort_points: axis: expected an integer or None, got {type(axis).__name__}")
        axis = _operator.index(axis)
        ndim = max(points.ndim, 1)
        if not -ndim <= axis < ndim:
            raise _AxisError(f"argsort_points: axis {axis} is out of bounds for an array of dimension {ndim}")
    if axis is None or points.ndim <= 1:
        return _core.argsort_points(points._store, points._slots, flat=True)
    order = _core.argsort_points(points._store, _np.moveaxis(points._slots, axis, -1), flat=False)
    return _np.ascontiguousarray(_np.moveaxis(order, -1, axis))
