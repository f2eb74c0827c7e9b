// The crossing points of circles and lines in zelexp._core: built exactly by
// the cascade's library, held in a store that the Python layer's views index.
//
// A store holds the points of the crossings of one call, in C order of the
// crossings and then in the order of each crossing (only the points a
// crossing has: a point takes some 440 bytes). The Python layer keeps int64
// arrays of slots, the points' indices in the store (-1 where a crossing has
// fewer than two), and passes them back with the store, so that indexing,
// slicing and broadcasting are numpy's own. A store is never changed once
// built: the functions here read it without the GIL.

#include "CrossingsModule.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ZELExpCrossings.h>

#include "ArrayOperands.h"
#include "StridedWalk.h"

namespace zelexp_python {

namespace {

using ZELExpCascade::Coordinate;
using ZELExpCascade::CoordinateForm;
using ZELExpCascade::CrossingPoint;
using ZELExpCascade::Crossings;
using ZELExpCascade::CrossingStatus;
using ZELExpCascade::ExactInteger;

struct CrossingStore {
    std::vector<CrossingPoint> points;
};

using Store = std::shared_ptr<CrossingStore>;

// The status codes of the Python API: the outcomes of a pair 0 to 4 in the
// library's order, the inputs that hold no crossing negative.
std::int8_t StatusCode(CrossingStatus status) {
    switch (status) {
        case CrossingStatus::Two: return 0;
        case CrossingStatus::Tangent: return 1;
        case CrossingStatus::None: return 2;
        case CrossingStatus::Concentric: return 3;
        case CrossingStatus::Identical: return 4;
        case CrossingStatus::NotFinite: return -1;
        case CrossingStatus::BadInput: return -2;
    }
    return -2;
}

// cross(first, second) for each element of six arrays of one shape: the
// first operand's three numbers, then the second's. What the Python layer
// receives: the store, the status of each crossing (the inputs' shape), and
// the slots and sigmas of its two points (that shape and 2; -1 and 0 where
// it has fewer).
template <class Second, class Cross>
py::tuple CrossAll(const py::array& u1, const py::array& v1, const py::array& w1, const py::array& u2,
                   const py::array& v2, const py::array& w2, Cross cross) {
    const std::vector<std::ptrdiff_t> shape = ShapeOf(u1);
    const Operand o[6] = {Take(u1, shape, false, "u1"), Take(v1, shape, false, "v1"), Take(w1, shape, false, "w1"),
                          Take(u2, shape, false, "u2"), Take(v2, shape, false, "v2"), Take(w2, shape, false, "w2")};
    auto store = std::make_shared<CrossingStore>();
    std::vector<std::ptrdiff_t> pointShape = shape;
    pointShape.push_back(2);
    py::array_t<std::int8_t> status(shape), sigma(pointShape);
    py::array_t<std::int64_t> slots(pointShape);
    std::int8_t* codes = status.mutable_data();
    std::int8_t* sigmas = sigma.mutable_data();
    std::int64_t* slot = slots.mutable_data();
    const StridedLayout<6> layout = LayoutOf<6>(shape, {&o[0], &o[1], &o[2], &o[3], &o[4], &o[5]});
    {
        py::gil_scoped_release release;
        std::size_t i = 0;
        WalkStrided(layout, [&](const std::array<std::ptrdiff_t, 6>& at) {
            const ZELExpCascade::Circle first{At<double>(o[0], at[0]), At<double>(o[1], at[1]),
                                              At<double>(o[2], at[2])};
            const Second second{At<double>(o[3], at[3]), At<double>(o[4], at[4]), At<double>(o[5], at[5])};
            Crossings crossings = cross(first, second);
            codes[i] = StatusCode(crossings.status);
            const int count = ZELExpCascade::PointCount(crossings.status);
            for (int k = 0; k < 2; ++k, ++slot, ++sigmas) {
                if (k < count) {
                    *slot = static_cast<std::int64_t>(store->points.size());
                    *sigmas = static_cast<std::int8_t>(crossings.points[k].sigma);
                    store->points.push_back(std::move(crossings.points[k]));
                } else {
                    *slot = -1;
                    *sigmas = 0;
                }
            }
            ++i;
        });
    }
    return py::make_tuple(Store(std::move(store)), status, slots, sigma);
}

py::tuple CrossCircles(const py::array& x1, const py::array& y1, const py::array& s1, const py::array& x2,
                       const py::array& y2, const py::array& s2) {
    return CrossAll<ZELExpCascade::Circle>(x1, y1, s1, x2, y2, s2,
                                           [](const ZELExpCascade::Circle& first, const ZELExpCascade::Circle& second) {
                                               return ZELExpCascade::Cross(first, second);
                                           });
}

py::tuple CrossCircleLines(const py::array& x, const py::array& y, const py::array& s, const py::array& p,
                           const py::array& q, const py::array& t) {
    return CrossAll<ZELExpCascade::Line>(x, y, s, p, q, t,
                                         [](const ZELExpCascade::Circle& circle, const ZELExpCascade::Line& line) {
                                             return ZELExpCascade::Cross(circle, line);
                                         });
}

// ---------------------------------------------------------------------------
// Slots.

// The point in a slot, or null for -1 (no point); IndexError for a slot the
// store does not have, which only a fault of the Python layer can pass.
const CrossingPoint* PointAt(const CrossingStore& store, std::int64_t slot) {
    if (slot == -1) return nullptr;
    if (slot < 0 || static_cast<std::uint64_t>(slot) >= store.points.size())
        throw std::out_of_range("internal: a slot beyond the store");
    return &store.points[static_cast<std::size_t>(slot)];
}

const Coordinate& Component(const CrossingPoint& point, int axis) { return axis == 0 ? point.x : point.y; }

int AxisOf(int axis) {
    if (axis != 0 && axis != 1) throw py::value_error("internal: axis must be 0 (x) or 1 (y)");
    return axis;
}

// ---------------------------------------------------------------------------
// Exact integers.

// v as a Python int.
py::int_ ToPython(const ExactInteger& v) {
    const std::uint64_t* limbs = v.Limbs();
    std::string bytes(8 * v.Size(), '\0');
    for (std::size_t i = 0; i < v.Size(); ++i)
        for (int k = 0; k < 8; ++k) bytes[8 * i + k] = static_cast<char>((limbs[i] >> (8 * k)) & 0xFF);
    py::object magnitude = py::module_::import("builtins").attr("int").attr("from_bytes")(py::bytes(bytes), "little");
    return py::int_(v.IsNegative() ? -magnitude : magnitude);
}

// The binary size of a nonzero integer v * 2^shift: bit length and the
// position of its lowest set bit.
struct Size {
    long length;
    long low;
};

Size SizeOf(const ExactInteger& v, int shift) {
    const std::uint64_t* limbs = v.Limbs();
    const std::size_t n = v.Size();
    std::size_t first = 0;
    while (limbs[first] == 0) ++first;
    const long top = 64 - __builtin_clzll(limbs[n - 1]);
    return Size{static_cast<long>(64 * (n - 1)) + top + shift,
                static_cast<long>(64 * first + __builtin_ctzll(limbs[first])) + shift};
}

bool IsZero(const ExactInteger& v) { return v.Size() == 0; }

// v * 2^(shift + scale) as a double, where v has at most 53 significant bits
// and the result lies in the range of doubles (the caller checked both).
double DoubleOf(const ExactInteger& v, int shift, long scale) {
    if (IsZero(v)) return 0.0;
    const Size size = SizeOf(v, 0);
    // The significant bits, from the lowest set one: at most 53, in at most two limbs.
    const std::size_t limb = static_cast<std::size_t>(size.low / 64);
    const int bit = static_cast<int>(size.low % 64);
    const std::uint64_t* limbs = v.Limbs();
    std::uint64_t m = limbs[limb] >> bit;
    if (bit && limb + 1 < v.Size()) m |= limbs[limb + 1] << (64 - bit);
    const double magnitude = std::ldexp(static_cast<double>(m), static_cast<int>(size.low + shift + scale));
    return v.IsNegative() ? -magnitude : magnitude;
}

// Why a coordinate has no record in doubles, as to_quadratics reports it.
enum class RecordFault : std::int8_t { None = 0, NoPoint = 1, TooManyBits = 2, OutOfRange = 3 };

// The record of a coordinate in doubles with the same root, exactly, taken
// on the scale 2^exponent when that one holds it, otherwise on the nearest
// scale that does: the Quadratic form's (A, B, C) with its flag, the Rational
// form's B/A as the root other than 0 of (2A, B, 0), and 0 as the lower root
// of (2, 1, 0).
RecordFault RecordOf(const Coordinate& c, ZELExpCascade::Quadratic& record) {
    const bool rational = c.form == CoordinateForm::Rational;
    record = ZELExpCascade::Quadratic{std::nan(""), std::nan(""), std::nan(""), false, nullptr};
    if (rational && IsZero(c.b)) {
        record = ZELExpCascade::Quadratic{2.0, 1.0, 0.0, true, nullptr};
        return RecordFault::None;
    }
    const ExactInteger* terms[3] = {&c.a, &c.b, &c.c};
    const int shifts[3] = {rational ? 1 : 0, 0, 0};
    const int count = rational ? 2 : 3;
    long lowest = LONG_MIN, highest = LONG_MAX;  // the scales that keep every term in the doubles
    for (int k = 0; k < count; ++k) {
        if (IsZero(*terms[k])) continue;
        const Size size = SizeOf(*terms[k], shifts[k]);
        if (size.length - size.low > std::numeric_limits<double>::digits) return RecordFault::TooManyBits;
        lowest = std::max(lowest, -1074 - size.low);
        highest = std::min(highest, 1024 - size.length);
    }
    if (lowest > highest) return RecordFault::OutOfRange;
    const long scale = std::min(std::max(static_cast<long>(c.exponent), lowest), highest);
    record.a = DoubleOf(c.a, shifts[0], scale);
    record.b = DoubleOf(c.b, 0, scale);
    record.c = rational ? 0.0 : DoubleOf(c.c, 0, scale);
    record.lowerRoot = rational ? c.b.IsNegative() : c.lowerRoot;
    return RecordFault::None;
}

// ---------------------------------------------------------------------------
// What the Python layer asks of coordinates and points.

// One coordinate's fields: (rational, lower root, fits double, A, B, C,
// exponent, lo, hi, nearest, record), the record the library's (a, b, c) in
// doubles.
py::tuple CoordinateFields(const Store& store, std::int64_t slot, int axis) {
    const CrossingPoint* point = PointAt(*store, slot);
    if (!point) throw py::value_error("internal: the slot holds no point");
    const Coordinate& c = Component(*point, AxisOf(axis));
    return py::make_tuple(c.form == CoordinateForm::Rational, c.lowerRoot, c.fitsDouble, ToPython(c.a),
                          ToPython(c.b), ToPython(c.c), c.exponent, c.lo, c.hi, c.nearest,
                          py::make_tuple(c.record.a, c.record.b, c.record.c));
}

py::array_t<double> NearestOfCoordinates(const Store& store, const py::array& slots, int axis) {
    AxisOf(axis);
    const std::vector<std::ptrdiff_t> shape = ShapeOf(slots);
    const Operand o = TakeAs<std::int64_t>(slots, shape, "slots", "int64");
    py::array_t<double> result(shape);
    double* out = result.mutable_data();
    {
        py::gil_scoped_release release;
        std::size_t i = 0;
        WalkStrided(LayoutOf<1>(shape, {&o}), [&](const std::array<std::ptrdiff_t, 1>& at) {
            const CrossingPoint* point = PointAt(*store, At<std::int64_t>(o, at[0]));
            out[i++] = point ? Component(*point, axis).nearest : std::nan("");
        });
    }
    return result;
}

py::tuple RecordsOfCoordinates(const Store& store, const py::array& slots, int axis) {
    AxisOf(axis);
    const std::vector<std::ptrdiff_t> shape = ShapeOf(slots);
    const Operand o = TakeAs<std::int64_t>(slots, shape, "slots", "int64");
    py::array_t<double> a(shape), b(shape), c(shape);
    py::array_t<bool> lower(shape);
    py::array_t<std::int8_t> faults(shape);
    double *pa = a.mutable_data(), *pb = b.mutable_data(), *pc = c.mutable_data();
    bool* pl = lower.mutable_data();
    std::int8_t* pf = faults.mutable_data();
    {
        py::gil_scoped_release release;
        std::size_t i = 0;
        WalkStrided(LayoutOf<1>(shape, {&o}), [&](const std::array<std::ptrdiff_t, 1>& at) {
            const CrossingPoint* point = PointAt(*store, At<std::int64_t>(o, at[0]));
            ZELExpCascade::Quadratic record{std::nan(""), std::nan(""), std::nan(""), false, nullptr};
            const RecordFault fault = point ? RecordOf(Component(*point, axis), record) : RecordFault::NoPoint;
            if (fault != RecordFault::None) record = {std::nan(""), std::nan(""), std::nan(""), false, nullptr};
            pa[i] = record.a;
            pb[i] = record.b;
            pc[i] = record.c;
            pl[i] = record.lowerRoot;
            pf[i] = static_cast<std::int8_t>(fault);
            ++i;
        });
    }
    return py::make_tuple(a, b, c, lower, faults);
}

// decide(left, right) for two slot arrays of one shape, each with its store;
// -2 where a slot holds no point.
template <class Decide>
py::array_t<std::int8_t> ComparePairs(const Store& store1, const py::array& slots1, const Store& store2,
                                      const py::array& slots2, Decide decide) {
    const std::vector<std::ptrdiff_t> shape = ShapeOf(slots1);
    const Operand o1 = TakeAs<std::int64_t>(slots1, shape, "slots1", "int64");
    const Operand o2 = TakeAs<std::int64_t>(slots2, shape, "slots2", "int64");
    py::array_t<std::int8_t> result(shape);
    std::int8_t* out = result.mutable_data();
    {
        py::gil_scoped_release release;
        std::size_t i = 0;
        WalkStrided(LayoutOf<2>(shape, {&o1, &o2}), [&](const std::array<std::ptrdiff_t, 2>& at) {
            const CrossingPoint* left = PointAt(*store1, At<std::int64_t>(o1, at[0]));
            const CrossingPoint* right = PointAt(*store2, At<std::int64_t>(o2, at[1]));
            out[i++] = left && right ? static_cast<std::int8_t>(decide(*left, *right).sign)
                                     : static_cast<std::int8_t>(ZELExpSignUnknown);
        });
    }
    return result;
}

py::array_t<std::int8_t> ComparePoints(const Store& store1, const py::array& slots1, const Store& store2,
                                       const py::array& slots2) {
    return ComparePairs(store1, slots1, store2, slots2, [](const CrossingPoint& l, const CrossingPoint& r) {
        return ZELExpCascade::CompareXY(l, r);
    });
}

py::array_t<std::int8_t> CompareCoordinates(const Store& store1, const py::array& slots1, int axis1,
                                            const Store& store2, const py::array& slots2, int axis2) {
    AxisOf(axis1);
    AxisOf(axis2);
    return ComparePairs(store1, slots1, store2, slots2, [axis1, axis2](const CrossingPoint& l, const CrossingPoint& r) {
        return ZELExpCascade::Compare(Component(l, axis1), Component(r, axis2));
    });
}

// The permutations that put the points of each row (the last axis; all of
// them when flat) in the order of CompareXY, as argsort_records gives them:
// equal points in their order, the slots without a point last in theirs.
py::array_t<std::int64_t> ArgsortPoints(const Store& store, const py::array& slots, bool flat) {
    const std::vector<std::ptrdiff_t> shape = ShapeOf(slots);
    const Operand o = TakeAs<std::int64_t>(slots, shape, "slots", "int64");
    const std::size_t n = CountOf(shape);
    const std::size_t row = flat || shape.empty() ? n : static_cast<std::size_t>(shape.back());
    py::array_t<std::int64_t> result =
        flat || shape.empty() ? py::array_t<std::int64_t>(static_cast<py::ssize_t>(n)) : py::array_t<std::int64_t>(shape);
    std::int64_t* out = result.mutable_data();
    {
        py::gil_scoped_release release;
        std::vector<const CrossingPoint*> all;
        all.reserve(n);
        WalkStrided(LayoutOf<1>(shape, {&o}),
                    [&](const std::array<std::ptrdiff_t, 1>& at) { all.push_back(PointAt(*store, At<std::int64_t>(o, at[0]))); });
        std::vector<CrossingPoint> points;
        std::vector<std::int64_t> where, empty;
        std::vector<std::size_t> order;
        for (std::size_t first = 0; row && first < n; first += row) {
            points.clear();
            where.clear();
            empty.clear();
            for (std::size_t i = 0; i < row; ++i) {
                if (const CrossingPoint* point = all[first + i]) {
                    points.push_back(*point);
                    where.push_back(static_cast<std::int64_t>(i));
                } else {
                    empty.push_back(static_cast<std::int64_t>(i));
                }
            }
            order.resize(points.size());
            ZELExpCascade::OrderOfPoints(points.data(), points.size(), order.data());
            std::int64_t* target = out + first;
            for (std::size_t k : order) *target++ = where[k];
            for (std::int64_t i : empty) *target++ = i;
        }
    }
    return result;
}

}  // namespace

void DefineCrossings(py::module_& m) {
    py::class_<CrossingStore, std::shared_ptr<CrossingStore>>(
        m, "CrossingStore",
        "The exact crossing points of one call of cross_circles or cross_circle_lines, in C order of the "
        "crossings (the points each has, in its order); never changed once built.");

    static const std::string kCrossReturns =
        "Returns\n-------\ntuple of (CrossingStore, numpy.ndarray, numpy.ndarray, numpy.ndarray)\n"
        "    The store; the int8 status of each crossing (0 two points, 1 tangent, 2 none, 3 concentric, "
        "4 identical, -1 not finite, -2 bad input); the int64 slots of its two points, in the shape and 2 "
        "(-1 where it has fewer); their int8 sigmas (0 for a tangent point and an empty slot).";
    static const std::string kCrossCirclesDoc =
        std::string("The crossing points of pairs of circles, exactly.\n\n"
                    "Parameters\n----------\n"
                    "x1, y1, s1 : numpy.ndarray of float64\n    The first circles' centres and squared radii, all of "
                    "one shape.\n"
                    "x2, y2, s2 : numpy.ndarray of float64\n    The second circles', in the same shape.\n\n") +
        kCrossReturns;
    static const std::string kCrossLinesDoc =
        std::string("The crossing points of circles and lines p*x + q*y + t = 0, exactly.\n\n"
                    "Parameters\n----------\n"
                    "x, y, s : numpy.ndarray of float64\n    The circles' centres and squared radii, all of one "
                    "shape.\n"
                    "p, q, t : numpy.ndarray of float64\n    The lines, in the same shape.\n\n") +
        kCrossReturns;
    m.def("cross_circles", &CrossCircles, py::arg("x1"), py::arg("y1"), py::arg("s1"), py::arg("x2"), py::arg("y2"),
          py::arg("s2"),
          kCrossCirclesDoc.c_str());
    m.def("cross_circle_lines", &CrossCircleLines, py::arg("x"), py::arg("y"), py::arg("s"), py::arg("p"),
          py::arg("q"), py::arg("t"),
          kCrossLinesDoc.c_str());
    m.def("coordinate_fields", &CoordinateFields, py::arg("store"), py::arg("slot"), py::arg("axis"),
          "The fields of one coordinate.\n\n"
          "Parameters\n----------\n"
          "store : CrossingStore\n    The store.\nslot : int\n    A slot that holds a point.\n"
          "axis : int\n    0 for the x-coordinate, 1 for y.\n\n"
          "Returns\n-------\ntuple\n    (rational, lower root, fits double, A, B, C, exponent, lo, hi, nearest, "
          "(a, b, c)): the integers as Python ints, the last the library's record in doubles.");
    m.def("nearest_of_coordinates", &NearestOfCoordinates, py::arg("store"), py::arg("slots"), py::arg("axis"),
          "The correctly rounded doubles of coordinates.\n\n"
          "Parameters\n----------\n"
          "store : CrossingStore\n    The store.\nslots : numpy.ndarray of int64\n    Slots, -1 for none.\n"
          "axis : int\n    0 for the x-coordinates, 1 for y.\n\n"
          "Returns\n-------\nnumpy.ndarray of float64\n    The nearest doubles (ties to even); NaN for slot -1.");
    m.def("records_of_coordinates", &RecordsOfCoordinates, py::arg("store"), py::arg("slots"), py::arg("axis"),
          "Records in doubles with the coordinates' roots, exactly.\n\n"
          "Parameters\n----------\n"
          "store : CrossingStore\n    The store.\nslots : numpy.ndarray of int64\n    Slots, -1 for none.\n"
          "axis : int\n    0 for the x-coordinates, 1 for y.\n\n"
          "Returns\n-------\ntuple of numpy.ndarray\n    a, b, c (float64; NaN where there is no record), lower "
          "(bool) and the int8 faults: 0 a record, 1 no point, 2 more than 53 significant bits, 3 beyond the "
          "exponent range of float64.");
    m.def("compare_points", &ComparePoints, py::arg("store1"), py::arg("slots1"), py::arg("store2"),
          py::arg("slots2"),
          "The signs of the points' lexicographic order (x, then y).\n\n"
          "Parameters\n----------\n"
          "store1 : CrossingStore\n    The left points' store.\nslots1 : numpy.ndarray of int64\n    Their slots.\n"
          "store2 : CrossingStore\n    The right points' store.\nslots2 : numpy.ndarray of int64\n"
          "    Their slots, in the same shape.\n\n"
          "Returns\n-------\nnumpy.ndarray of int8\n    -1, 0, +1; -2 where a slot is -1.");
    m.def("compare_coordinates", &CompareCoordinates, py::arg("store1"), py::arg("slots1"), py::arg("axis1"),
          py::arg("store2"), py::arg("slots2"), py::arg("axis2"),
          "The signs of the differences of coordinates.\n\n"
          "Parameters\n----------\n"
          "store1 : CrossingStore\n    The left coordinates' store.\nslots1 : numpy.ndarray of int64\n"
          "    Their slots.\naxis1 : int\n    0 for x-coordinates, 1 for y.\n"
          "store2 : CrossingStore\n    The right coordinates' store.\nslots2 : numpy.ndarray of int64\n"
          "    Their slots, in the same shape.\naxis2 : int\n    Their axis.\n\n"
          "Returns\n-------\nnumpy.ndarray of int8\n    -1, 0, +1; -2 where a slot is -1.");
    m.def("argsort_points", &ArgsortPoints, py::arg("store"), py::arg("slots"), py::arg("flat"),
          "The permutations that put points in lexicographic order (x, then y).\n\n"
          "Parameters\n----------\n"
          "store : CrossingStore\n    The store.\nslots : numpy.ndarray of int64\n    Slots, -1 for none.\n"
          "flat : bool\n    True: one permutation of all slots in C order; False: one along the last axis for "
          "each row.\n\n"
          "Returns\n-------\nnumpy.ndarray of int64\n    Flat indices (a 1-d array) when flat, otherwise indices into "
          "each row; equal points in their order, slots -1 last in theirs.");
}

}  // namespace zelexp_python
