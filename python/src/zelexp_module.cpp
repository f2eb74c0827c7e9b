// The extension module zelexp._core: the cascade's certified predicates over
// numpy arrays.
//
// The Python layer (zelexp/__init__.py) converts and broadcasts the caller's
// input; every function here receives arrays that already share one shape,
// float64 coefficients and bool flags, with any strides. The records are
// packed chunk by chunk into ZELExpCascade::Quadratic arrays and decided
// without the GIL.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>  // the filtered and exact kinds, for the discriminant test
#include <ZELExpVersion.h>

#include "ArrayOperands.h"
#include "CrossingsModule.h"
#include "StridedWalk.h"

namespace py = pybind11;

namespace zelexp_python {

using ZELExpCascade::Quadratic;

// ---------------------------------------------------------------------------
// The preconditions.

// Why a record is outside the comparisons' preconditions, decided exactly.
enum class Fault : int { None = 0, NotFinite = 1, LeadingNotPositive = 2, DiscriminantNotPositive = 3 };

// What the package's errors say of a record with each fault; the module
// exports them as fault_texts, keyed by the codes first_fault and fault_one give.
struct FaultText {
    // The key under which the text is exported, cast to int when the module is built.
    Fault fault;
    // A predicate without a subject, such as "breaks a > 0", so the message that uses it has to
    // name the record first.
    const char* text;
};
// Fault::None has no entry, so the code 0 that fault_one gives for a valid record is not a key of
// fault_texts. A new Fault value needs a line here as well, or its code reaches Python without a
// text.
constexpr FaultText kFaultTexts[] = {
    {Fault::NotFinite, "has a coefficient that is not finite"},
    {Fault::LeadingNotPositive, "breaks a > 0"},
    {Fault::DiscriminantNotPositive, "breaks b*b - a*c > 0"},
};

// The sign of b^2 - a*c: the filtered kind, and the exact kind where the
// filter cannot tell (cancellation, overflow or underflow of the products).
ZELExpSign_t DiscriminantSign(double a, double b, double c) {
    // Inputs are finite here, since FaultOf tests that before it calls this function.
    const ZELExpDynamic fb(b), fa(a), fc(c);
    // For a = 1, b = 3, c = 5 this is the sign of 9 - 5 = 4, far from zero, the kind of case a
    // filter is meant to settle without the exact kind.
    const ZELExpSign_t filtered = (fb * fb - fa * fc).Sign();
    // Only Unknown falls through; a definite sign from the filter, zero included, is taken as
    // final.
    if (filtered != ZELExpSignUnknown) return filtered;
    using Exact = ZELExpFloatRingExtensionTS;
    // The same expression is evaluated again from the original doubles, so nothing rounded in the
    // filtered attempt carries over. With a = 1, b = 1e-200, c = 0 the true value is 1e-400, which
    // a double cannot hold, yet its sign is positive.
    const Exact eb(b), ea(a), ec(c);
    return (eb * eb - ea * ec).Sign();
}

// Returns the first fault met, so the order of the tests decides the code when a record breaks
// several rules: a = 0 with b = NaN is NotFinite, not LeadingNotPositive. FirstFault,
// ArgsortRecords and fault_one all decide through this function, which keeps their answers
// consistent.
Fault FaultOf(double a, double b, double c) {
    // This has to come first: the sign tests below mean nothing for NaN or infinity.
    if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(c))) return Fault::NotFinite;
    // Both zeros fail here as well as negative values, since -0.0 > 0 is false.
    if (!(a > 0)) return Fault::LeadingNotPositive;
    // Testing for "not positive" rejects a zero discriminant too: a = b = c = 1 gives 1 - 1 = 0
    // and is a fault, although its root is real.
    if (DiscriminantSign(a, b, c) != ZELExpSignPositive) return Fault::DiscriminantNotPositive;
    return Fault::None;
}

// ---------------------------------------------------------------------------
// Arrays from Python (the operands' helpers are in ArrayOperands.h).

// The four arrays of a set of records, in one shape.
struct RecordOperands {
    // RecordAt relies on this order, a, b, c, lower, when it picks four consecutive offsets, so
    // the operand lists given to LayoutOf must name the arrays in the same order.
    Operand a, b, c, lower;
};

// The shape is the one the caller read from its first array, and all four operands are taken
// against it. The boolean handed to Take is true just for the flag array, the other three being
// float64 coefficients.
RecordOperands TakeRecords(const py::array& a, const py::array& b, const py::array& c, const py::array& lower,
                           const std::vector<std::ptrdiff_t>& shape) {
    // Braced initialisation evaluates from left to right, so if several arrays are unsuitable, the
    // one reported is the earliest in the order a, b, c, lower.
    return RecordOperands{Take(a, shape, false, "a"), Take(b, shape, false, "b"), Take(c, shape, false, "c"),
                          Take(lower, shape, true, "lower")};
}

// The record whose four arrays start at operands first, ..., first + 3.
template <std::size_t K>
Quadratic RecordAt(const RecordOperands& r, const std::array<std::ptrdiff_t, K>& offsets, std::size_t first) {
    // With first = 4 this reads offsets 4 to 7, the second record of a pair. Nothing checks that
    // first + 3 is below K, so the caller's layout must hold that many arrays. The last member is
    // left null, as in One.
    return Quadratic{At<double>(r.a, offsets[first]), At<double>(r.b, offsets[first + 1]),
                     At<double>(r.c, offsets[first + 2]), At<bool>(r.lower, offsets[first + 3]), nullptr};
}

// The array the results go to: the caller's out (a C-contiguous, writable
// array of the result's dtype and shape, as the Python layer hands it over)
// or a new one.
template <class T>
py::array_t<T> Destination(const std::vector<std::ptrdiff_t>& shape, const py::object& out) {
    // NumPy does not initialise the elements of this new array, so the caller has to write each of
    // them. It is C-contiguous by default, as the flat writes of the callers need.
    if (out.is_none()) return py::array_t<T>(shape);
    // This check precedes the borrow below, which converts nothing and would accept an object of
    // another type.
    if (!py::isinstance<py::array>(out)) throw py::type_error("internal: out must be a numpy array");
    py::array array = py::reinterpret_borrow<py::array>(out);
    // The comparison is by identity of the dtype object, not by equivalence, so an array of the
    // right width but foreign byte order is refused.
    if (!array.dtype().is(py::dtype::of<T>())) throw py::type_error("internal: out has another dtype");
    // The callers write as many results as the operands have elements, so a smaller array would be
    // overrun.
    if (ShapeOf(array) != shape) throw py::value_error("internal: out has another shape");
    // Results are written through a bare pointer at flat indices, out[i], without looking at
    // strides. In a transposed or sliced array those writes would land on the wrong elements.
    if (!(array.flags() & py::array::c_style) || !array.writeable())
        throw py::value_error("internal: out must be C-contiguous and writable");
    // The borrow makes no copy, so the results appear in the caller's own array and that same
    // object is returned. A converting constructor could produce a new array instead.
    return py::reinterpret_borrow<py::array_t<T>>(out);
}

// Records are packed this many at a time: the buffers stay in the L1 cache.
constexpr std::size_t kChunk = 256;

// Walks the operands in C order, gather(j, offsets) filling slot j of the
// caller's buffers, and flush(start, count) deciding a full chunk whose first
// element has flat index start.
template <std::size_t K, class Gather, class Flush>
void InChunks(const StridedLayout<K>& layout, Gather gather, Flush flush) {
    // j counts the filled slots of the current chunk and start is the flat index of its slot 0.
    // For 600 elements the calls are flush(0, 256), flush(256, 256) and flush(512, 88).
    std::size_t j = 0, start = 0;
    // The walk goes in C order, so slot j always belongs to flat index start + j, and flush needs
    // no index list.
    WalkStrided(layout, [&](const std::array<std::ptrdiff_t, K>& offsets) {
        // gather must fill slot j completely, because the slots still hold the values of the
        // previous chunk.
        gather(j, offsets);
        if (++j == kChunk) {
            // The buffers are overwritten as soon as this returns, so flush has to be done with
            // them by then.
            flush(start, j);
            start += j;
            j = 0;
        }
    });
    // The remainder of fewer than kChunk records. When the count is a multiple of 256, or an
    // extent is zero, j is 0 and flush is not called for an empty chunk.
    if (j) flush(start, j);
}

// ---------------------------------------------------------------------------
// The array functions. The comparisons hand each packed chunk to the
// cascade's batch entry points, whose first stage decides blocks of records
// at a time.

py::array_t<std::int8_t> CompareRecords(const py::array& a1, const py::array& b1, const py::array& c1,
                                        const py::array& l1, const py::array& a2, const py::array& b2,
                                        const py::array& c2, const py::array& l2, const py::object& out_array) {
    // The first array sets the shape for both sets of records and for the result.
    const std::vector<std::ptrdiff_t> shape = ShapeOf(a1);
    const RecordOperands x = TakeRecords(a1, b1, c1, l1, shape);
    const RecordOperands y = TakeRecords(a2, b2, c2, l2, shape);
    // The destination is created or checked while the GIL is still held, since this works on
    // Python objects.
    py::array_t<std::int8_t> result = Destination<std::int8_t>(shape, out_array);
    std::int8_t* out = result.mutable_data();
    // The position in this list is the position in the offsets: x occupies 0 to 3 and y 4 to 7,
    // which is where the 0 and the 4 given to RecordAt below come from.
    const StridedLayout<8> layout =
        LayoutOf<8>(shape, {&x.a, &x.b, &x.c, &x.lower, &y.a, &y.b, &y.c, &y.lower});
    {
        // From here to the end of the block only raw data is read and written. Code added inside
        // must not create, destroy or call Python objects; the GIL is taken back at the closing
        // brace, before result is returned.
        py::gil_scoped_release release;
        // One pair of buffers on the stack serves all chunks, so no memory is allocated per chunk.
        Quadratic left[kChunk], right[kChunk];
        InChunks(
            layout,
            [&](std::size_t j, const std::array<std::ptrdiff_t, 8>& o) {
                // Both sides are stored in the same slot, because the batch comparison pairs
                // left[j] with right[j].
                left[j] = RecordAt(x, o, 0);
                right[j] = RecordAt(y, o, 4);
            },
            [&](std::size_t start, std::size_t count) { ZELExpCascade::CompareBatch(left, right, count, out + start); });
    }
    return result;
}

// Works like CompareRecords, with one double per record in place of the second record. The scalars
// are an array of the records' shape, so a single scalar has to be broadcast before the call.
py::array_t<std::int8_t> CompareRecordsWithScalars(const py::array& a, const py::array& b, const py::array& c,
                                                   const py::array& lower, const py::array& s,
                                                   const py::object& out_array) {
    const std::vector<std::ptrdiff_t> shape = ShapeOf(a);
    const RecordOperands x = TakeRecords(a, b, c, lower, shape);
    // The scalars are taken like a coefficient array, and nothing here tests them for being
    // finite.
    const Operand scalars = Take(s, shape, false, "y");
    py::array_t<std::int8_t> result = Destination<std::int8_t>(shape, out_array);
    std::int8_t* out = result.mutable_data();
    // The scalars come fifth, after the four arrays of the records, hence o[4] below.
    const StridedLayout<5> layout = LayoutOf<5>(shape, {&x.a, &x.b, &x.c, &x.lower, &scalars});
    {
        py::gil_scoped_release release;
        // Records and scalars are kept in two parallel buffers, with slot j of one belonging to
        // slot j of the other.
        Quadratic q[kChunk];
        double values[kChunk];
        InChunks(
            layout,
            [&](std::size_t j, const std::array<std::ptrdiff_t, 5>& o) {
                q[j] = RecordAt(x, o, 0);
                values[j] = At<double>(scalars, o[4]);
            },
            [&](std::size_t start, std::size_t count) { ZELExpCascade::CompareBatch(q, values, count, out + start); });
    }
    return result;
}

// result[i] = decide(record i), for one record at a time.
template <class T, class Decide>
py::array_t<T> MapRecords(const py::array& a, const py::array& b, const py::array& c, const py::array& lower,
                          const py::object& out_array, Decide decide) {
    // SignOfRecords and NearestOfRecords share this path, which packs no chunks: each record is
    // built, decided and dropped before the next.
    const std::vector<std::ptrdiff_t> shape = ShapeOf(a);
    const RecordOperands x = TakeRecords(a, b, c, lower, shape);
    py::array_t<T> result = Destination<T>(shape, out_array);
    T* out = result.mutable_data();
    const StridedLayout<4> layout = LayoutOf<4>(shape, {&x.a, &x.b, &x.c, &x.lower});
    {
        // decide runs without the GIL, so a callable passed to this template must not touch Python
        // objects.
        py::gil_scoped_release release;
        // Because the walk is in C order and the destination is contiguous, a plain counter is the
        // flat index of the result, whatever the strides of the inputs.
        std::size_t i = 0;
        WalkStrided(layout, [&](const std::array<std::ptrdiff_t, 4>& o) { out[i++] = decide(RecordAt(x, o, 0)); });
    }
    return result;
}

// The sign is narrowed to int8 to match the dtype that Destination checks or creates.
py::array_t<std::int8_t> SignOfRecords(const py::array& a, const py::array& b, const py::array& c,
                                       const py::array& lower, const py::object& out_array) {
    return MapRecords<std::int8_t>(a, b, c, lower, out_array, [](const Quadratic& q) {
        return static_cast<std::int8_t>(ZELExpCascade::Sign(q).sign);
    });
}

// Offers no out parameter: passing None makes Destination allocate a new array on each call.
py::array_t<double> NearestOfRecords(const py::array& a, const py::array& b, const py::array& c,
                                     const py::array& lower) {
    return MapRecords<double>(a, b, c, lower, py::none(), [](const Quadratic& q) { return ZELExpCascade::ToNearestDouble(q); });
}

// The first record (flat index in C order) outside the preconditions and its
// fault, or (-1, 0).
py::tuple FirstFault(const py::array& a, const py::array& b, const py::array& c) {
    // The flag array is not a parameter, since the preconditions depend on the coefficients alone
    // and hold for both roots or neither.
    const std::vector<std::ptrdiff_t> shape = ShapeOf(a);
    const Operand oa = Take(a, shape, false, "a"), ob = Take(b, shape, false, "b"), oc = Take(c, shape, false, "c");
    const StridedLayout<3> layout = LayoutOf<3>(shape, {&oa, &ob, &oc});
    // A negative value doubles as the "none found yet" mark during the walk and as the result when
    // no record is at fault.
    std::ptrdiff_t first = -1;
    Fault fault = Fault::None;
    {
        py::gil_scoped_release release;
        std::ptrdiff_t i = 0;
        // WalkStrided offers no way to stop early, so after a hit the remaining elements are still
        // visited but no longer decided. With faults at 3 and 7, first stays 3 and record 7 is not
        // examined.
        WalkStrided(layout, [&](const std::array<std::ptrdiff_t, 3>& o) {
            if (first < 0) {
                const Fault f = FaultOf(At<double>(oa, o[0]), At<double>(ob, o[1]), At<double>(oc, o[2]));
                if (f != Fault::None) {
                    first = i;
                    fault = f;
                }
            }
            // Counts each visited element, valid or not, so that i is the flat index in C order.
            ++i;
        });
    }
    // The tuple is a Python object, so it is built only after the block above has taken the GIL
    // back.
    return py::make_tuple(first, static_cast<int>(fault));
}

// The permutations that put the records in ascending order, equal numbers
// adjacent: of all records (flat indices in C order, a 1-d result) when flat,
// otherwise of each row along the last axis (indices into the row, the
// records' shape). Records outside the preconditions (not finite, a <= 0 or
// b^2 - a*c <= 0) follow in their row, in their original order, since no
// order of them is meaningful and a sort must not see them.
py::array_t<std::int64_t> ArgsortRecords(const py::array& a, const py::array& b, const py::array& c,
                                         const py::array& lower, bool flat) {
    // The work goes in three steps: copy all records into one contiguous vector, sort keys for the
    // valid ones row by row, then turn the sorted keys back into indices.
    const std::vector<std::ptrdiff_t> shape = ShapeOf(a);
    const RecordOperands x = TakeRecords(a, b, c, lower, shape);
    const std::size_t n = CountOf(shape);
    // The number of records sorted together. For shape (2, 3), n is 6 and row is 3, giving two
    // sorts of three; with flat, row is 6 and there is one sort. A 0-d input has no last axis, so
    // it is treated as flat.
    const std::size_t row = flat || shape.empty() ? n : static_cast<std::size_t>(shape.back());
    // A 0-d input therefore gives a 1-d result even when flat is false.
    py::array_t<std::int64_t> result =
        flat || shape.empty() ? py::array_t<std::int64_t>(static_cast<py::ssize_t>(n)) : py::array_t<std::int64_t>(shape);
    std::int64_t* out = result.mutable_data();
    const StridedLayout<4> layout = LayoutOf<4>(shape, {&x.a, &x.b, &x.c, &x.lower});
    {
        py::gil_scoped_release release;
        // The keys point back at the records they were made from, so this vector must outlive them
        // and stay unchanged while they are in use.
        std::vector<Quadratic> records;
        records.reserve(n);
        // The copy is finished before data() is used below, so no later push_back can move the
        // records under the keys.
        WalkStrided(layout, [&](const std::array<std::ptrdiff_t, 4>& o) { records.push_back(RecordAt(x, o, 0)); });
        std::vector<ZELExpCascade::SortKey> keys;
        std::vector<std::int64_t> outside;
        // Reserved once for the longest possible case, a row with no faults; clear() keeps the
        // capacity, so later rows reuse it.
        keys.reserve(row);
        // When the last axis has extent 0, row is 0; the test of row keeps the loop from advancing
        // by nothing.
        for (std::size_t first = 0; row && first < n; first += row) {
            keys.clear();
            outside.clear();
            // Indices are relative to this pointer, which makes them start again at 0 in each row.
            // In flat mode base is the start of all records, so the same numbers are flat indices.
            const Quadratic* base = records.data() + first;
            for (std::size_t i = 0; i < row; ++i) {
                const Quadratic& q = base[i];
                // Each record goes into exactly one of the two lists, so together they hold row
                // entries. Faulty ones are set aside in ascending i, which is what keeps their
                // original order.
                if (FaultOf(q.a, q.b, q.c) == Fault::None) keys.push_back(ZELExpCascade::MakeSortKey(q));
                else outside.push_back(static_cast<std::int64_t>(i));
            }
            // Only records that passed FaultOf reach the sort, so it always works on numbers that
            // can be ordered.
            ZELExpCascade::SortKeys(keys.begin(), keys.end());
            // Results are written as contiguous rows, so the row that starts at record first also
            // starts at out + first.
            std::int64_t* target = out + first;
            // The index is recovered by pointer difference: in the second row of shape (2, 3),
            // base is records + 3, and a key for records + 5 yields 2.
            for (const ZELExpCascade::SortKey& key : keys) *target++ = static_cast<std::int64_t>(key.record - base);
            // target continues where the valid records ended. For a row whose record 0 is faulty
            // and whose record 2 is below record 1, the result is 2, 1, 0.
            for (std::int64_t i : outside) *target++ = i;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// One record at a time, for zelexp.Quadratic.

Quadratic One(double a, double b, double c, bool lower) { return Quadratic{a, b, c, lower, nullptr}; }

}  // namespace zelexp_python

// Runs once, on import. An exception thrown here makes the import fail.
PYBIND11_MODULE(_core, m) {
    using namespace zelexp_python;
    m.doc() =
        "Certified predicates on quadratic numbers held in numpy arrays (the compiled core of zelexp; "
        "use the functions of the zelexp package, which convert and broadcast their input).\n\n"
        "The array functions take float64 coefficient arrays and bool flag arrays of one shape, any "
        "strides; the one-record functions take Python floats and a bool. fault_texts maps the fault codes of "
        "first_fault and fault_one to what the package's errors say of such a record.";
    m.attr("__version__") = ZELEXP_VERSION_STRING;
    py::dict faultTexts;
    // The enum is converted to a plain int, so the keys 1, 2 and 3 match the integers that
    // first_fault and fault_one return.
    for (const FaultText& f : kFaultTexts) faultTexts[py::int_(static_cast<int>(f.fault))] = py::str(f.text);
    m.attr("fault_texts") = faultTexts;

    // Leaving out as None makes the function allocate the result; otherwise the array passed in is
    // filled and returned.
    m.def("compare_records", &CompareRecords, py::arg("a1"), py::arg("b1"), py::arg("c1"), py::arg("lower1"),
          py::arg("a2"), py::arg("b2"), py::arg("c2"), py::arg("lower2"), py::arg("out") = py::none(),
          "The signs of x - y for two sets of records.\n\n"
          "Parameters\n----------\n"
          "a1, b1, c1 : numpy.ndarray of float64\n    The coefficients of x, all of one shape.\n"
          "lower1 : numpy.ndarray of bool\n    The flags of x (True: the lower root).\n"
          "a2, b2, c2, lower2 : numpy.ndarray\n    The same for y, in the same shape.\n"
          "out : numpy.ndarray of int8, optional\n    A C-contiguous writable array of that shape for the result.\n\n"
          "Returns\n-------\nnumpy.ndarray of int8\n    -1, 0, +1, or -2 where a value is not finite.");
    m.def("compare_records_with_scalars", &CompareRecordsWithScalars, py::arg("a"), py::arg("b"), py::arg("c"),
          py::arg("lower"), py::arg("s"), py::arg("out") = py::none(),
          "The signs of x - s for records and scalars.\n\n"
          "Parameters\n----------\n"
          "a, b, c : numpy.ndarray of float64\n    The coefficients, all of one shape.\n"
          "lower : numpy.ndarray of bool\n    The flags (True: the lower root).\n"
          "s : numpy.ndarray of float64\n    The scalars, in the same shape.\n"
          "out : numpy.ndarray of int8, optional\n    A C-contiguous writable array of that shape for the result.\n\n"
          "Returns\n-------\nnumpy.ndarray of int8\n    -1, 0, +1, or -2 where a value is not finite.");
    m.def("sign_of_records", &SignOfRecords, py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"),
          py::arg("out") = py::none(),
          "The signs of the records.\n\n"
          "Parameters\n----------\n"
          "a, b, c : numpy.ndarray of float64\n    The coefficients, all of one shape.\n"
          "lower : numpy.ndarray of bool\n    The flags (True: the lower root).\n"
          "out : numpy.ndarray of int8, optional\n    A C-contiguous writable array of that shape for the result.\n\n"
          "Returns\n-------\nnumpy.ndarray of int8\n    -1, 0, +1, or -2 where a coefficient is not finite.");
    m.def("nearest_of_records", &NearestOfRecords, py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"),
          "The correctly rounded doubles of the records.\n\n"
          "Parameters\n----------\n"
          "a, b, c : numpy.ndarray of float64\n    The coefficients, all of one shape.\n"
          "lower : numpy.ndarray of bool\n    The flags (True: the lower root).\n\n"
          "Returns\n-------\nnumpy.ndarray of float64\n    The nearest doubles (ties to even); NaN where a coefficient "
          "is not finite.");
    m.def("first_fault", &FirstFault, py::arg("a"), py::arg("b"), py::arg("c"),
          "The first record (C order) outside the comparisons' preconditions, decided exactly.\n\n"
          "Parameters\n----------\n"
          "a, b, c : numpy.ndarray of float64\n    The coefficients, all of one shape.\n\n"
          "Returns\n-------\ntuple of (int, int)\n    The record's flat index and its fault, a key of fault_texts "
          "(1 not finite, 2 a <= 0, 3 b*b - a*c <= 0); (-1, 0) when every record is valid.");
    // flat has no default, so the caller must choose between the two result shapes.
    m.def("argsort_records", &ArgsortRecords, py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"),
          py::arg("flat"),
          "The permutations that sort the records.\n\n"
          "Parameters\n----------\n"
          "a, b, c : numpy.ndarray of float64\n    The coefficients, all of one shape.\n"
          "lower : numpy.ndarray of bool\n    The flags (True: the lower root).\n"
          "flat : bool\n    True: one permutation of all records in C order; False: one along the last axis "
          "for each row.\n\n"
          "Returns\n-------\nnumpy.ndarray of int64\n    Flat indices (a 1-d array) when flat, otherwise indices into "
          "each row (the records' shape); invalid records last in their row, in their order.");

    // The one-record functions skip operands, layouts and buffers: the arguments arrive by value,
    // and the cascade is called directly with the GIL held.
    m.def(
        "compare_one",
        [](double a1, double b1, double c1, bool l1, double a2, double b2, double c2, bool l2) {
            return static_cast<int>(ZELExpCascade::Compare(One(a1, b1, c1, l1), One(a2, b2, c2, l2)).sign);
        },
        py::arg("a1"), py::arg("b1"), py::arg("c1"), py::arg("lower1"), py::arg("a2"), py::arg("b2"), py::arg("c2"),
        py::arg("lower2"),
        "The sign of x - y for two records.\n\n"
        "Parameters\n----------\n"
        "a1, b1, c1 : float\n    The coefficients of x.\nlower1 : bool\n    The flag of x (True: the lower root).\n"
        "a2, b2, c2, lower2\n    The same for y.\n\n"
        "Returns\n-------\nint\n    -1, 0, +1, or -2 when a value is not finite.");
    // The double as second argument selects the scalar overload of Compare.
    m.def(
        "compare_one_with_scalar",
        [](double a, double b, double c, bool lower, double s) {
            return static_cast<int>(ZELExpCascade::Compare(One(a, b, c, lower), s).sign);
        },
        py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"), py::arg("s"),
        "The sign of x - s.\n\n"
        "Parameters\n----------\n"
        "a, b, c : float\n    The coefficients.\nlower : bool\n    The flag (True: the lower root).\n"
        "s : float\n    The scalar.\n\n"
        "Returns\n-------\nint\n    -1, 0, +1, or -2 when a value is not finite.");
    m.def(
        "sign_one",
        [](double a, double b, double c, bool lower) {
            return static_cast<int>(ZELExpCascade::Sign(One(a, b, c, lower)).sign);
        },
        py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"),
        "The sign of the record.\n\n"
        "Parameters\n----------\n"
        "a, b, c : float\n    The coefficients.\nlower : bool\n    The flag (True: the lower root).\n\n"
        "Returns\n-------\nint\n    -1, 0, +1, or -2 when a coefficient is not finite.");
    m.def(
        "nearest_one",
        [](double a, double b, double c, bool lower) { return ZELExpCascade::ToNearestDouble(One(a, b, c, lower)); },
        py::arg("a"), py::arg("b"), py::arg("c"), py::arg("lower"),
        "The correctly rounded double of the record.\n\n"
        "Parameters\n----------\n"
        "a, b, c : float\n    The coefficients.\nlower : bool\n    The flag (True: the lower root).\n\n"
        "Returns\n-------\nfloat\n    The nearest double (ties to even); NaN when a coefficient is not finite.");
    // Uses the same FaultOf as first_fault, so a record gets the same code from both.
    m.def(
        "fault_one", [](double a, double b, double c) { return static_cast<int>(FaultOf(a, b, c)); },
        py::arg("a"), py::arg("b"), py::arg("c"),
        "Whether a record meets the comparisons' preconditions, decided exactly.\n\n"
        "Parameters\n----------\n"
        "a, b, c : float\n    The coefficients.\n\n"
        "Returns\n-------\nint\n    0 for a valid record, else the fault code of first_fault.");

    // Adds the crossing functions to this same module object, so they appear beside the ones
    // above; a name defined in both places would clash.
    DefineCrossings(m);
}
