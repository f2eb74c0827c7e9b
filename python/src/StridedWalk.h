#ifndef ZELEXP_PYTHON_STRIDED_WALK_H
#define ZELEXP_PYTHON_STRIDED_WALK_H

// Visiting the elements of several arrays of one shape, each with its own byte
// strides (any sign, zero for a broadcast axis), in C order.
//
// Axes that every array lays out contiguously one inside the other are merged
// first, so that C-contiguous arrays are walked as one row and the inner loop
// is a plain stride step.

#include <array>
#include <cstddef>
#include <vector>

namespace zelexp_python {

template <std::size_t K>
struct StridedLayout {
    std::vector<std::ptrdiff_t> shape;                    // extents, outermost first
    std::array<std::vector<std::ptrdiff_t>, K> strides;   // byte strides per array and axis
};

// Merges axis d into axis d + 1 where, for every array, a step along d is the
// whole extent of d + 1; drops axes of extent 1.
template <std::size_t K>
StridedLayout<K> Coalesce(const StridedLayout<K>& in) {
    StridedLayout<K> out;
    for (std::size_t d = 0; d < in.shape.size(); ++d) {
        if (in.shape[d] == 1) continue;
        bool merge = !out.shape.empty();
        for (std::size_t k = 0; k < K && merge; ++k)
            merge = out.strides[k].back() == in.strides[k][d] * in.shape[d];
        if (merge) {
            out.shape.back() *= in.shape[d];
            for (std::size_t k = 0; k < K; ++k) out.strides[k].back() = in.strides[k][d];
            continue;
        }
        out.shape.push_back(in.shape[d]);
        for (std::size_t k = 0; k < K; ++k) out.strides[k].push_back(in.strides[k][d]);
    }
    if (out.shape.empty()) {  // a single element (or a shape with extent-1 axes only)
        out.shape.push_back(1);
        for (std::size_t k = 0; k < K; ++k) out.strides[k].push_back(0);
    }
    return out;
}

// Calls visit(offsets) for each element in C order, offsets[k] the byte offset
// of the element in array k. Nothing is visited when an extent is zero.
template <std::size_t K, class Visit>
void WalkStrided(const StridedLayout<K>& layout, Visit visit) {
    for (std::ptrdiff_t extent : layout.shape)
        if (extent == 0) return;
    const StridedLayout<K> l = Coalesce(layout);
    const std::size_t axes = l.shape.size();
    const std::size_t inner = axes - 1;
    std::vector<std::ptrdiff_t> index(axes, 0);
    std::array<std::ptrdiff_t, K> row{};  // offsets of the current row's first element
    for (;;) {
        std::array<std::ptrdiff_t, K> at = row;
        for (std::ptrdiff_t i = 0; i < l.shape[inner]; ++i) {
            visit(at);
            for (std::size_t k = 0; k < K; ++k) at[k] += l.strides[k][inner];
        }
        // The next row: an odometer over the outer axes.
        std::size_t d = inner;
        for (;;) {
            if (d == 0) return;
            --d;
            ++index[d];
            for (std::size_t k = 0; k < K; ++k) row[k] += l.strides[k][d];
            if (index[d] < l.shape[d]) break;
            for (std::size_t k = 0; k < K; ++k) row[k] -= l.strides[k][d] * l.shape[d];
            index[d] = 0;
        }
    }
}

}  // namespace zelexp_python

#endif
