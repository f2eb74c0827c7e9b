#ifndef ZELEXP_INTERVAL_H
#define ZELEXP_INTERVAL_H

// ZELExpInterval: a closed interval [lower, upper] of doubles that encloses an
// unknown real quantity.
//
// Invariant: the enclosed quantity lies in [lower, upper]. Every operation
// rounds outward so that the invariant survives it, without touching the
// floating-point rounding mode (the caller's mode and other threads are never
// affected). NaN data give NaN ends, whose Sign() is Unknown; an overflowing
// end becomes infinite.
//
// The compound operators and Sign() are inline: the templates of the quadratic
// predicates call them on their fast path.

#include "ZELExpIntervalExport.h"
#include "ZELExpSign.h"

class ZELEXP_INTERVAL_API ZELExpInterval {
public:
    // The point interval [v, v].
    ZELExpInterval(double v);  // NOLINT: implicit on purpose, like the other kinds

    // [lower, upper]; throws std::invalid_argument when an end is NaN or
    // lower > upper.
    ZELExpInterval(double lower, double upper);

    double Lower() const { return lower_; }
    double Upper() const { return upper_; }

    ZELExpInterval& operator+=(const ZELExpInterval& y);
    ZELExpInterval& operator-=(const ZELExpInterval& y);  // this - y
    ZELExpInterval& operator*=(const ZELExpInterval& y);

    // +1 when lower > 0, -1 when upper < 0, 0 only when both ends are 0,
    // ZELExpSignUnknown otherwise (NaN ends included).
    ZELExpSign_t Sign() const;

    // A finite double inside the interval when there is one (the midpoint,
    // formed without overflow); otherwise the finite end, or NaN.
    double Estimate() const;

private:
    double lower_;
    double upper_;
};

// (inline definitions of the operators and Sign() follow here)

#endif
