#ifndef ZELEXP_FLOAT_ENVIRONMENT_H
#define ZELEXP_FLOAT_ENVIRONMENT_H

// The floating-point environment that the libraries' certified arithmetic
// runs in: IEEE double operations rounded to nearest (ties to even), with
// gradual underflow (subnormal operands read as they are, subnormal results
// kept). Every error bound of the filtered kind, every outward rounding of the
// interval kind and every double step of the cascade is derived for that
// environment alone: under directed rounding an operation may err by a whole
// ulp instead of half of one, and with flush-to-zero or denormals-are-zero a
// subnormal reads or comes out as zero.
//
// Callers do not always run that way: an object linked with -ffast-math or
// -Ofast sets flush-to-zero and denormals-are-zero for the whole process at
// start-up, and interval code elsewhere runs with the rounding mode set
// upward. So each exported predicate of the libraries asks IsDefault() at
// entry, and where the caller's environment is another one, runs its whole
// body in the default environment and gives the caller's back afterwards
// (ZELExpInDefaultFloatEnvironment): the answers are those of the default
// environment, whatever the caller's.
//
// IsDefault() is a probe, not a read of the control register: reading the
// x86-64 MXCSR (stmxcsr) costs about 4 ns on some processors, which would
// double the cost of the cheapest predicates, while three additions whose
// results differ in every other environment cost well under one. The probe
// sees what the hardware does to doubles, so it also covers environments that
// no control-register read names portably.
//
// What is not covered: floating-point exceptions unmasked as traps (the
// default masks them all; with a trap enabled, a predicate may trap), and the
// x87 unit's precision control (doubles are computed in SSE2 registers on
// x86-64). On a processor other than x86-64 and AArch64 the switch sets the
// rounding mode through <cfenv> and cannot clear flush-to-zero.
//
// Not certified arithmetic itself: this header only probes the environment
// and switches it, so it is inline and the libraries and the checks of the
// inline kinds (ZELEXP_ASSERT) share it.

#include <cfenv>
#include <type_traits>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__) || defined(_M_IX86)
#  include <xmmintrin.h>
#  define ZELEXP_FLOAT_ENVIRONMENT_MXCSR 1
#  if defined(__GNUC__) || defined(__clang__)
#    define ZELEXP_FLOAT_ENVIRONMENT_X87 1
#  endif
#elif defined(__aarch64__) && (defined(__GNUC__) || defined(__clang__))
#  define ZELEXP_FLOAT_ENVIRONMENT_FPCR 1
#endif

#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_FLOAT_ENVIRONMENT_NOINLINE __attribute__((noinline))
#  define ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#elif defined(_MSC_VER)
#  define ZELEXP_FLOAT_ENVIRONMENT_NOINLINE __declspec(noinline)
#  define ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(condition) (condition)
#else
#  define ZELEXP_FLOAT_ENVIRONMENT_NOINLINE
#  define ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(condition) (condition)
#endif

namespace ZELExpFloatEnvironment {
namespace Detail {

// The compiler must neither fold the probe's additions at compile time (it
// would fold them in round-to-nearest) nor move code across a switch of the
// environment: an empty asm statement hides a value's origin, and one with a
// memory clobber is a barrier that loads, stores and calls are not moved past.
#if defined(__GNUC__) || defined(__clang__)
#  if defined(__x86_64__) || defined(__i386__)
inline void Hide(double& x) { __asm__ volatile("" : "+x"(x)); }
#  elif defined(__aarch64__)
inline void Hide(double& x) { __asm__ volatile("" : "+w"(x)); }
#  else
inline void Hide(double& x) { __asm__ volatile("" : "+m"(x)); }
#  endif
inline void Barrier() { __asm__ volatile("" ::: "memory"); }
#else
inline void Hide(double& x) {
    volatile double v = x;
    x = v;
}
inline void Barrier() {}
#endif

}  // namespace Detail

// The probe. 1 + 2^-54 and 1 + 3*2^-54 lie on either side of the midpoint
// between 1 and its successor 1 + 2^-52: round-to-nearest rounds them apart,
// upward rounding takes both up, downward and toward-zero rounding take both
// down. And 2^-1074 + 2^-1074 = 2^-1073 is subnormal: zero when subnormal
// operands read as zero (denormals-are-zero) or subnormal results flush to
// zero.
//
// Forced inline (GCC, Clang): the cascade folds the probe into its AVX2 code,
// and a function of this header compiled there must leave no out-of-line copy
// that the linker could hand to generic callers.
#if defined(__GNUC__) || defined(__clang__)
#  define ZELEXP_FLOAT_ENVIRONMENT_PROBE inline __attribute__((always_inline))
#else
#  define ZELEXP_FLOAT_ENVIRONMENT_PROBE inline
#endif

#if defined(ZELEXP_FLOAT_ENVIRONMENT_MXCSR) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__SSE2__) || defined(__x86_64__))
#  define ZELEXP_FLOAT_ENVIRONMENT_LANES 1
// Both tests in the two lanes of one register, as lane masks: {1, 2^-1074}
// plus {3*2^-54, 2^-1074} and plus {2^-54, -2^-1074} give {above, twice} and
// {below, 0}; lane by lane the first is greater exactly in the default
// environment, so both lanes are all ones there. Code that keeps its own
// decisions in lane masks can AND them with this one and decide nothing in
// another environment, at the cost of two additions and a comparison that
// nothing waits for.
ZELEXP_FLOAT_ENVIRONMENT_PROBE __m128d DefaultLanes() {
    __m128d base = _mm_set_pd(0x1p-1074, 1.0);
    __asm__ volatile("" : "+x"(base));
    __m128d high = _mm_add_pd(base, _mm_set_pd(0x1p-1074, 0x3p-54));
    __m128d low = _mm_add_pd(base, _mm_set_pd(-0x1p-1074, 0x1p-54));
    // Hidden again, so that even a caller's -ffast-math cannot fold the
    // comparison of the two sums into one of the constants.
    __asm__ volatile("" : "+x"(high), "+x"(low));
    return _mm_cmpgt_pd(high, low);
}
#endif

// Whether double arithmetic here and now rounds to nearest with gradual
// underflow.
ZELEXP_FLOAT_ENVIRONMENT_PROBE bool IsDefault() {
#if defined(ZELEXP_FLOAT_ENVIRONMENT_LANES)
    // One load, two additions, one comparison.
    return _mm_movemask_pd(DefaultLanes()) == 3;
#else
    double one = 1.0, smallest = 0x1p-1074;
    Detail::Hide(one);
    Detail::Hide(smallest);
    double below = one + 0x1p-54;
    double above = one + 0x3p-54;
    double twice = smallest + smallest;
    Detail::Hide(below);
    Detail::Hide(above);
    Detail::Hide(twice);
    // Ordered comparisons: one instruction and a branch each, where != would
    // add the test for an unordered (NaN) result that cannot occur here.
    return above > below && twice > 0.0;
#endif
}

// While it lives, the default environment; at its end the caller's again.
// Exception flags that the work in between raised stay raised, as the default
// environment's operations would have left them.
class DefaultScope {
public:
    DefaultScope() {
#if defined(ZELEXP_FLOAT_ENVIRONMENT_MXCSR)
        // Rounding control (bits 13-14), flush-to-zero (bit 15) and
        // denormals-are-zero (bit 6) cleared; masks and flags kept.
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ & ~kControlBits);
#  if defined(ZELEXP_FLOAT_ENVIRONMENT_X87)
        // The x87 unit's rounding control (bits 10-11) too: fesetround sets
        // both units, and some C runtimes compute ldexp there (MinGW-w64's).
        __asm__ volatile("fnstcw %0" : "=m"(savedX87_));
        const unsigned short nearest = static_cast<unsigned short>(savedX87_ & ~0x0C00u);
        __asm__ volatile("fldcw %0" : : "m"(nearest) : "memory");
#  endif
#elif defined(ZELEXP_FLOAT_ENVIRONMENT_FPCR)
        // Rounding mode (bits 22-23), flush-to-zero (bit 24) and the
        // alternate handling bits FIZ and AH (bits 0-1) cleared.
        __asm__ volatile("mrs %0, fpcr" : "=r"(saved_));
        const unsigned long long cleared = saved_ & ~kControlBits;
        __asm__ volatile("msr fpcr, %0" : : "r"(cleared) : "memory");
#else
        saved_ = std::fegetround();
        std::fesetround(FE_TONEAREST);
#endif
        Detail::Barrier();
    }

    ~DefaultScope() {
        Detail::Barrier();
#if defined(ZELEXP_FLOAT_ENVIRONMENT_MXCSR)
        _mm_setcsr(saved_ | (_mm_getcsr() & kFlagBits));
#  if defined(ZELEXP_FLOAT_ENVIRONMENT_X87)
        __asm__ volatile("fldcw %0" : : "m"(savedX87_) : "memory");
#  endif
#elif defined(ZELEXP_FLOAT_ENVIRONMENT_FPCR)
        __asm__ volatile("msr fpcr, %0" : : "r"(saved_) : "memory");
#else
        std::fesetround(saved_);
#endif
    }

    DefaultScope(const DefaultScope&) = delete;
    DefaultScope& operator=(const DefaultScope&) = delete;

private:
#if defined(ZELEXP_FLOAT_ENVIRONMENT_MXCSR)
    static constexpr unsigned kControlBits = 0x6000u | 0x8000u | 0x0040u;
    static constexpr unsigned kFlagBits = 0x003Fu;
    unsigned saved_;
#  if defined(ZELEXP_FLOAT_ENVIRONMENT_X87)
    unsigned short savedX87_;
#  endif
#elif defined(ZELEXP_FLOAT_ENVIRONMENT_FPCR)
    static constexpr unsigned long long kControlBits = (3ull << 22) | (1ull << 24) | 3ull;
    unsigned long long saved_;
#else
    int saved_;
#endif
};

// How the switched path takes an argument: scalars (numbers, enumerations,
// pointers) by value, so that the caller's fast path takes no address and
// keeps no stack frame for them; records by reference, since their addresses
// can matter (a quadratic record's conjugate link is one).
template <class T>
using Passed = typename std::conditional<std::is_scalar<T>::value, T, const T&>::type;

// Body(args...) out of line, so that all of its arithmetic happens inside
// this call and none of it is scheduled before or after the switches around it.
template <auto Body, class... Args>
ZELEXP_FLOAT_ENVIRONMENT_NOINLINE auto CallOutOfLine(Passed<Args>... args) -> decltype(Body(args...)) {
    Detail::Barrier();
    return Body(args...);
}

// Body(args...) with the default environment switched in for its duration.
// Out of line too: the predicates' fast path keeps nothing of it but a call.
template <auto Body, class... Args>
ZELEXP_FLOAT_ENVIRONMENT_NOINLINE auto Switched(Passed<Args>... args) -> decltype(Body(args...)) {
    const DefaultScope scope;
    return CallOutOfLine<Body, Args...>(args...);
}

}  // namespace ZELExpFloatEnvironment

// Body(args...) in the default environment: straight away where the caller's
// is the default (one probe), otherwise switched for the call and restored
// after. Body is a function (a constant, so that the straight call inlines).
template <auto Body, class... Args>
inline auto ZELExpInDefaultFloatEnvironment(const Args&... args) -> decltype(Body(args...)) {
    if (ZELEXP_FLOAT_ENVIRONMENT_UNLIKELY(!ZELExpFloatEnvironment::IsDefault()))
        return ZELExpFloatEnvironment::Switched<Body, Args...>(args...);
    return Body(args...);
}

#endif
