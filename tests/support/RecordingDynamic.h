#ifndef ZELEXP_TEST_RECORDING_DYNAMIC_H
#define ZELEXP_TEST_RECORDING_DYNAMIC_H

// RecordingDynamic: the filtered kind with a memory of its sign tests.
//
// It computes exactly like ZELExpDynamic (it holds one and forwards every
// operation to the inline operators of ZELExpDynamic.h), and its Sign() gives
// the same answer, but each Sign() call first appends the three numbers that
// decide it (value, magnitude, index) to one process-wide list. A predicate
// template instantiated over this kind therefore shows the exact figures of
// every quantity whose sign it asked for, in order: that pins the grouping and
// operand order of the expressions it forms, since in the filtered kind they
// decide the magnitude and the index.
//
// Tests using it run on one thread and clear the list (RecordingDynamic::Reset)
// before the step they observe.

#include <cstdint>
#include <vector>

#include "ZELExpArithmeticKind.h"
#include "ZELExpDynamic.h"
#include "ZELExpSign.h"

namespace zelexp_test {

struct RecordingDynamic {
    ZELExpDynamic d;

    RecordingDynamic(double v) : d(v) {}  // NOLINT: implicit like the real kinds
    RecordingDynamic(double v, double m, std::uint32_t i) : d(v, m, i) {}
    explicit RecordingDynamic(const ZELExpDynamic& x) : d(x) {}

    ZELExpSign_t Sign() const {
        Signed().push_back(d);
        return d.Sign();
    }

    // The quantities whose sign was asked, in order.
    static std::vector<ZELExpDynamic>& Signed() {
        static std::vector<ZELExpDynamic> signedValues;
        return signedValues;
    }
    static void Reset() { Signed().clear(); }
};

inline RecordingDynamic operator+(const RecordingDynamic& x, const RecordingDynamic& y) {
    return RecordingDynamic(x.d + y.d);
}
inline RecordingDynamic operator-(const RecordingDynamic& x, const RecordingDynamic& y) {
    return RecordingDynamic(x.d - y.d);
}
inline RecordingDynamic operator*(const RecordingDynamic& x, const RecordingDynamic& y) {
    return RecordingDynamic(x.d * y.d);
}

}  // namespace zelexp_test

// The tests instantiate the predicate templates over this kind.
template <>
struct ZELExpIsArithmeticKind<zelexp_test::RecordingDynamic> : std::true_type {};

namespace zelexp_test {

// The three numbers of a filtered value, for table comparisons.
struct DynamicFigures {
    double value;
    double magnitude;
    std::uint32_t index;
};

inline bool SameFigures(const ZELExpDynamic& x, const DynamicFigures& f) {
    return x.value == f.value && x.magnitude == f.magnitude && x.index == f.index;
}

}  // namespace zelexp_test

#endif
