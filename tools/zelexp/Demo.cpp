// zelexp demo: where circles cross the x-axis, compared in the three kinds.
//
// A circle with centre (p, q) and squared radius r2 meets the x-axis where
// (x - p)^2 + q^2 = r2, that is x^2 - 2*p*x + (p^2 + q^2 - r2) = 0: a quadratic
// number with a = 1, b = p, c = p^2 + q^2 - r2, exactly the form the library
// works with. The example orders crossings of different circles, shows a
// shared crossing that only the exact kind recognises as a tie, compares
// crossings with doubles and fractions, and converts them to doubles.
//
// The demo calls the library directly, as a caller would; it shares nothing
// with the command parser.

#include "Demo.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

#include <ZELExpQuadraticNumber.h>

namespace zelexp {

namespace {

// A type tag, so that one generic lambda can build its operands in any kind.
template <class T>
struct KindTag {
    using type = T;
};

struct Circle {
    const char* name;
    double p, q, r2;  // centre (p, q), squared radius
    double C() const { return p * p + q * q - r2; }  // exact for the small integers used here
};

template <class T>
ZELExpQuadraticNumber<T> Crossing(const Circle& circle, bool lowerRoot) {
    return ZELExpQuadraticNumber<T>(T(1.0), T(circle.p), T(circle.C()), lowerRoot);
}

// One result per kind; failed is set when a kind threw.
struct Signs {
    int value[3] = {0, 0, 0};
    bool failed[3] = {false, false, false};
};

std::string SignText(int sign, bool failed) {
    if (failed) return "x";
    if (sign == ZELExpSignUnknown) return "unknown";
    return std::to_string(sign);
}

std::string Printf(const char* format, double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

// Runs f in the three kinds; f takes a KindTag and returns a sign.
template <class F>
Signs InAllKinds(F f) {
    Signs signs;
    auto run = [&signs](int i, auto evaluate) {
        try {
            signs.value[i] = evaluate();
        } catch (...) {
            signs.failed[i] = true;
        }
    };
    run(0, [&] { return static_cast<int>(f(KindTag<ZELExpDynamic>{})); });
    run(1, [&] { return static_cast<int>(f(KindTag<ZELExpInterval>{})); });
    run(2, [&] { return static_cast<int>(f(KindTag<ZELExpFloatRingExtensionTS>{})); });
    return signs;
}

// Prints one row of the table and counts how the kinds did.
class Table {
public:
    explicit Table(std::ostream& out) : out_(out) {}

    void Header() {
        Line("", "dynamic", "interval", "exact", "");
        Line("", "-------", "--------", "-----", "");
    }

    void Row(const std::string& what, const Signs& s) {
        std::string note;
        if (s.failed[0] || s.failed[1] || s.failed[2]) {
            ++failures_;
            note = "(a kind failed)";
        } else if (s.value[0] == ZELExpSignUnknown && s.value[2] != ZELExpSignUnknown) {
            ++filterUndecided_;
            note = s.value[1] == ZELExpSignUnknown ? "<- only the exact kind decides" : "<- the filter cannot decide";
        }
        Line(what, SignText(s.value[0], s.failed[0]), SignText(s.value[1], s.failed[1]),
             SignText(s.value[2], s.failed[2]), note);
    }

    int FilterUndecided() const { return filterUndecided_; }
    int Failures() const { return failures_; }

private:
    void Line(const std::string& what, const std::string& d, const std::string& i, const std::string& e,
              const std::string& note) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "  %-44s %-9s%-9s%-7s%s", what.c_str(), d.c_str(), i.c_str(), e.c_str(),
                      note.c_str());
        std::string line = buffer;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out_ << line << '\n';
    }

    std::ostream& out_;
    int filterUndecided_ = 0;
    int failures_ = 0;
};

const Circle kA{"A", 0, 1, 4};  // crossings -sqrt(3), sqrt(3)
const Circle kB{"B", 3, 2, 9};  // crossings 3 - sqrt(5), 3 + sqrt(5)
const Circle kC{"C", 1, 1, 5};  // crossings -1, 3
const Circle kD{"D", 2, 0, 1};  // crossings 1, 3: shares (3, 0) with C

void Circles(std::ostream& out) {
    out << "  circle  centre   r^2  x-axis crossings          record (a:b:c)\n";
    const struct {
        const Circle& circle;
        const char* crossings;
    } rows[] = {{kA, "-sqrt(3), sqrt(3)"},
                {kB, "3 - sqrt(5), 3 + sqrt(5)"},
                {kC, "-1, 3"},
                {kD, "1, 3"}};
    for (const auto& row : rows) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "  %-7s (%g, %g)   %-4g %-25s 1:%g:%g\n", row.circle.name, row.circle.p,
                      row.circle.q, row.circle.r2, row.crossings, row.circle.p, row.circle.C());
        out << buffer;
    }
}

// Two crossings: "A upper - B lower".
void CompareCrossings(Table& table, const Circle& left, bool leftLower, const Circle& right, bool rightLower,
                      const char* comment) {
    const std::string what = std::string(left.name) + (leftLower ? " lower" : " upper") + " - " + right.name +
                             (rightLower ? " lower" : " upper") + "  " + comment;
    table.Row(what, InAllKinds([&](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(Crossing<T>(left, leftLower), Crossing<T>(right, rightLower));
              }));
}

void ToDoubles(std::ostream& out, const Circle& circle, bool lowerRoot, const char* exact, double reference) {
    double value[3] = {0, 0, 0};
    bool failed[3] = {false, false, false};
    try { value[0] = ToDouble(Crossing<ZELExpDynamic>(circle, lowerRoot)); } catch (...) { failed[0] = true; }
    try { value[1] = ToDouble(Crossing<ZELExpInterval>(circle, lowerRoot)); } catch (...) { failed[1] = true; }
    try { value[2] = ToDouble(Crossing<ZELExpFloatRingExtensionTS>(circle, lowerRoot)); } catch (...) { failed[2] = true; }
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "  %s %s = %-12s", circle.name, lowerRoot ? "lower" : "upper", exact);
    out << buffer;
    for (int i = 0; i < 3; ++i) out << "  " << (failed[i] ? std::string("x") : Printf("%-19.17g", value[i]));
    out << "  (" << Printf("%.17g", reference) << ")\n";
}

}  // namespace

int RunDemo(std::ostream& out) {
    out << "zelexp demo: quadratic numbers in three arithmetic kinds\n"
           "\n"
           "A quadratic number is one root of a*x^2 - 2*b*x + c, written a:b:c:lower\n"
           "or a:b:c:upper. A comparison answers the sign of left - right: -1, 0, 1,\n"
           "or unknown when the kind cannot decide. dynamic is a floating-point\n"
           "filter, interval is interval arithmetic, exact is exact arithmetic.\n"
           "\n"
           "1. Where circles cross the x-axis\n"
           "\n"
           "A circle with centre (p, q) and radius r crosses the x-axis at the roots\n"
           "of x^2 - 2*p*x + (p^2 + q^2 - r^2): the quadratic numbers 1:p:c.\n"
           "\n";
    Circles(out);
    out << "\n";

    Table table(out);
    table.Header();
    CompareCrossings(table, kA, false, kB, true, "(1.73 vs 0.76)");
    CompareCrossings(table, kA, false, kB, false, "(1.73 vs 5.24)");
    CompareCrossings(table, kA, true, kC, true, "(-1.73 vs -1)");
    CompareCrossings(table, kC, true, kD, true, "(-1 vs 1)");
    CompareCrossings(table, kC, false, kD, false, "(3 vs 3, shared)");
    table.Row("A lower - A upper  (linked as conjugates)", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  ZELExpQuadraticNumber<T> lower = Crossing<T>(kA, true);
                  const ZELExpQuadraticNumber<T> upper = Crossing<T>(kA, false);
                  lower.conjugate = &upper;  // the flags alone answer
                  return ZELExpCompareNumbers(lower, upper);
              }));

    out << "\n2. Crossings against doubles and fractions\n\n";
    table.Header();
    const double root2 = std::sqrt(2.0);  // the double nearest sqrt(2), above it
    table.Row("sqrt(2) - " + Printf("%.17g", root2), InAllKinds([root2](auto tag) {
                  using T = typename decltype(tag)::type;
                  const ZELExpQuadraticNumber<T> q(T(1.0), T(0.0), T(-2.0), false);
                  return ZELExpCompareNumbers(q, T(root2));
              }));
    table.Row("D lower - 1  (1 vs 1)", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(Crossing<T>(kD, true), T(1.0));
              }));
    table.Row("C upper - 6/2  (3 vs 3)", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(Crossing<T>(kC, false), ZELExpRationalNumber<T>(T(6.0), T(2.0)));
              }));
    table.Row("B lower - 3/4  (0.76 vs 0.75)", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(Crossing<T>(kB, true), ZELExpRationalNumber<T>(T(3.0), T(4.0)));
              }));
    table.Row("sign of B lower", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  return SignOf(Crossing<T>(kB, true));
              }));
    table.Row("1/2 - 2/4", InAllKinds([](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(ZELExpRationalNumber<T>(T(1.0), T(2.0)),
                                              ZELExpRationalNumber<T>(T(2.0), T(4.0)));
              }));

    out << "\n3. Doubles for the crossings (ToDouble)\n\n";
    out << "                        dynamic              interval             exact                (libm)\n";
    ToDoubles(out, kA, false, "sqrt(3)", std::sqrt(3.0));
    ToDoubles(out, kB, true, "3 - sqrt(5)", 3 - std::sqrt(5.0));
    ToDoubles(out, kD, true, "1", 1.0);
    out << "\n  The inexact kinds evaluate the closed form, which nothing certifies. The\n"
           "  exact kind refines an estimate by exact comparisons until the root is\n"
           "  bracketed within 1e-12 * max(1, |root|), and answers from that bracket.\n";

    out << "\n";
    if (table.FilterUndecided() > 0)
        out << "In " << table.FilterUndecided()
            << " comparisons the filter answered unknown; the exact kind decides every\n"
               "one. A caller runs the fast filter first and falls back to the exact kind\n"
               "only then.\n";
    out << "Try: zelexp compare 1:2:3:lower 1    or    zelexp --help\n";
    return table.Failures() == 0 ? 0 : 1;
}

}  // namespace zelexp
