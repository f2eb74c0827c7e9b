#ifndef ZELEXP_SIGN_H
#define ZELEXP_SIGN_H

// The result of every sign test and every comparison of the family.
//
// A comparison answers the sign of (left - right). The integer values are part
// of the contract: callers and the library multiply and negate them as ints.
// ZELExpSignUnknown is a normal answer, never an error: the arithmetic kind was
// too coarse to decide a sign that the decision needed.
enum ZELExpSign_t : int {
    ZELExpSignUnknown = -2,
    ZELExpSignNegative = -1,
    ZELExpSignZero = 0,
    ZELExpSignPositive = 1
};

// Whether s is a certain sign: -1, 0 or +1. Test this before using a sign as
// an order; ZELExpSignUnknown is negative as an int, so `s < 0` alone would
// take an undecided comparison for "less".
constexpr bool ZELExpIsCertain(ZELExpSign_t s) {
    return s == ZELExpSignNegative || s == ZELExpSignZero || s == ZELExpSignPositive;
}

#endif
