#ifndef ZELEXP_PYTHON_ARRAY_OPERANDS_H
#define ZELEXP_PYTHON_ARRAY_OPERANDS_H

// The arrays the Python layer hands to the extension: each checked for its
// dtype and for the common shape the layer broadcast it to, then read through
// its byte strides (any sign, zero along a broadcast axis) without a copy.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "StridedWalk.h"

namespace zelexp_python {

namespace py = pybind11;

// One operand: its data and byte strides, checked against the common shape.
struct Operand {
    const char* data;
    std::vector<std::ptrdiff_t> strides;
};

inline std::vector<std::ptrdiff_t> ShapeOf(const py::array& array) {
    return std::vector<std::ptrdiff_t>(array.shape(), array.shape() + array.ndim());
}

// array as an operand of dtype T in the given shape; what names the dtype in
// the error, which only a fault of the Python layer can raise.
template <class T>
Operand TakeAs(const py::array& array, const std::vector<std::ptrdiff_t>& shape, const char* name, const char* what) {
    if (!array.dtype().is(py::dtype::of<T>()))
        throw py::type_error(std::string("internal: operand ") + name + " must be " + what);
    if (ShapeOf(array) != shape) throw py::value_error(std::string("internal: operand ") + name + " has another shape");
    return Operand{static_cast<const char*>(array.data()),
                   std::vector<std::ptrdiff_t>(array.strides(), array.strides() + array.ndim())};
}

inline Operand Take(const py::array& array, const std::vector<std::ptrdiff_t>& shape, bool flags, const char* name) {
    return flags ? TakeAs<bool>(array, shape, name, "bool") : TakeAs<double>(array, shape, name, "float64");
}

template <std::size_t K>
StridedLayout<K> LayoutOf(const std::vector<std::ptrdiff_t>& shape, const std::array<const Operand*, K>& operands) {
    StridedLayout<K> layout;
    layout.shape = shape;
    for (std::size_t k = 0; k < K; ++k) layout.strides[k] = operands[k]->strides;
    return layout;
}

template <class T>
T At(const Operand& operand, std::ptrdiff_t offset) {
    T value;
    std::memcpy(&value, operand.data + offset, sizeof value);
    return value;
}

inline std::size_t CountOf(const std::vector<std::ptrdiff_t>& shape) {
    std::size_t n = 1;
    for (std::ptrdiff_t extent : shape) n *= static_cast<std::size_t>(extent);
    return n;
}

}  // namespace zelexp_python

#endif
