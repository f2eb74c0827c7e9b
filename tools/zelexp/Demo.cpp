// zelexp demo: the x-coordinates of circle intersections, sorted with
// certainty.
//
// The scene is a handful of circles with integer centres and squared radii.
// Two circles meet where their equations agree; subtracting one from the other
// gives a line, and substituting the line into the first circle gives a
// quadratic in x with integer coefficients, exact as doubles. Its roots, the
// x-coordinates of the intersection points, are quadratic numbers in the form
// the library works with. The demo sorts them with the certified cascade
// (semi-static filter, fixed-width integers, filter, exact), counts which
// stage decided each comparison, converts them with ToDouble and with the correctly rounded
// ToNearestDouble, and shows a pair that the naive double comparison orders
// the wrong way round. A closer look then runs single comparisons in each kind.
//
// The demo calls the library directly, as a caller would; it shares nothing
// with the command parser.

#include "Demo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <ZELExpCascade.h>
#include <ZELExpQuadraticNumber.h>

namespace zelexp {

namespace {

using ZELExpCascade::Decision;
using ZELExpCascade::Kind;
using ZELExpCascade::Quadratic;

std::string Format(const char* format, double x) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, x);
    return buffer;
}

std::string Number(double x) { return Format("%.17g", x); }

// ---------------------------------------------------------------------------
// The scene.

// A circle with centre (p, q) and squared radius r2.
struct Circle {
    const char* name;
    double p, q, r2;
    const char* note;
};

// The near-axis circles: for an odd W, (0, 0) with r^2 = (W^2 - 1)/4 and
// (1000, 1) with r^2 = (W^2 - 1)/4 + 1000^2 + 1 - W meet on the line
// 2000*x + 2*y = W, and the constant term of their quadratic in x is 1: one
// crossing lies near x = 1/(2*b) = 1/(4000*W), about 3e-11, just right of the
// y-axis, where the closed form (b - sqrt(b^2 - a))/a cancels away most of its
// digits. Two such pairs, for W and W + 2, cross about 7e-18 apart; the naive
// formula misses by 2.4e-13 and orders them the wrong way round.
constexpr double kW = 8388613;  // about 2^23
constexpr double NearAxisR2(double w) { return (w * w - 1) / 4; }
constexpr double NearAxisPartnerR2(double w) { return NearAxisR2(w) + 1000.0 * 1000.0 + 1 - w; }

const Circle kScene[] = {
    {"A", 0, 0, 25, ""},
    {"B", 3, 2, 10, ""},
    {"C", -6, -4, 133, "3A - 2B: through both crossings of A and B"},
    {"D", 4, -2, 9, ""},
    {"E", 0, 0, NearAxisR2(kW), "with F: crosses at x ~ 3e-11"},
    {"F", 1000, 1, NearAxisPartnerR2(kW), ""},
    {"G", 0, 0, NearAxisR2(kW + 2), "with H: crosses 7e-18 left of E,F"},
    {"H", 1000, 1, NearAxisPartnerR2(kW + 2), ""},
};

// One crossing's x-coordinate. The records stay in place once built: the
// conjugate links are their addresses.
struct Crossing {
    std::string name;  // "A,B lower"
    Quadratic q;
};

// The quadratic in x of two circles: the line dp*x + dq*y = K
// (dp = 2*(p2 - p1), dq = 2*(q2 - q1)) substituted into the first circle and
// multiplied by dq^2 gives
//   (dq^2 + dp^2)*x^2 - 2*(dq^2*p1 + dp*W)*x + (dq^2*p1^2 + W^2 - dq^2*r1),
// W = K - dq*q1: integers of at most 47 bits here, so every step is exact.
// False when the line is vertical (q1 = q2) or the circles do not cross in two
// points (the discriminant, decided exactly, is not positive).
bool CrossingPolynomial(const Circle& c1, const Circle& c2, double& a, double& b, double& c) {
    if (c1.q == c2.q) return false;
    const double dp = 2 * (c2.p - c1.p), dq = 2 * (c2.q - c1.q);
    const double k = c1.r2 - c2.r2 - c1.p * c1.p + c2.p * c2.p - c1.q * c1.q + c2.q * c2.q;
    const double w = k - dq * c1.q;
    a = dq * dq + dp * dp;
    b = dq * dq * c1.p + dp * w;
    c = dq * dq * c1.p * c1.p + w * w - dq * dq * c1.r2;
    const ZELExpFloatRingExtensionTS ea(a), eb(b), ec(c);
    return (eb * eb - ea * ec).Sign() == ZELExpSignPositive;
}

std::vector<Crossing> BuildCrossings() {
    std::vector<Crossing> crossings;
    const std::size_t n = sizeof kScene / sizeof kScene[0];
    crossings.reserve(n * (n - 1));  // never reallocated: the links are addresses
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            double a, b, c;
            if (!CrossingPolynomial(kScene[i], kScene[j], a, b, c)) continue;
            const std::string pair = std::string(kScene[i].name) + "," + kScene[j].name;
            crossings.push_back(Crossing{pair + " lower", Quadratic{a, b, c, true, nullptr}});
            crossings.push_back(Crossing{pair + " upper", Quadratic{a, b, c, false, nullptr}});
            Crossing& lower = crossings[crossings.size() - 2];
            Crossing& upper = crossings.back();
            lower.q.conjugate = &upper.q;
            upper.q.conjugate = &lower.q;
        }
    return crossings;
}

// The naive uncertified value: both roots through sqrt and division in double.
double Naive(const Quadratic& q) {
    const double r = std::sqrt(q.b * q.b - q.a * q.c);
    return q.lowerRoot ? (q.b - r) / q.a : (q.b + r) / q.a;
}

int NaiveSign(const Quadratic& l, const Quadratic& r) {
    const double x = Naive(l), y = Naive(r);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The distance of two finite doubles in units in the last place: the number
// of doubles from one to the other.
std::int64_t UlpsApart(double x, double y) {
    auto key = [](double v) {
        std::int64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits < 0 ? -(bits & INT64_MAX) : bits;
    };
    const std::int64_t d = key(x) - key(y);
    return d < 0 ? -d : d;
}

struct KindCounts {
    long count[5] = {0, 0, 0, 0, 0};  // by Kind
    bool unknown = false;
    void Add(const Decision& d) {
        ++count[static_cast<int>(d.kind)];
        if (d.sign == ZELExpSignUnknown) unknown = true;
    }
    long Of(Kind kind) const { return count[static_cast<int>(kind)]; }
    long Total() const { return count[0] + count[1] + count[2] + count[3] + count[4]; }
};

void PrintScene(std::ostream& out) {
    out << "  circle  centre       r^2\n";
    for (const Circle& c : kScene) {
        char buffer[200];
        std::snprintf(buffer, sizeof buffer, "  %-7s %-12s %-16.0f %s", c.name,
                      ("(" + Format("%g", c.p) + ", " + Format("%g", c.q) + ")").c_str(), c.r2, c.note);
        std::string line = buffer;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
}

// Sorts the crossings with the cascade and prints them; returns false when the
// cascade left a comparison undecided (it must not, on this finite scene).
bool SortAndPrint(std::ostream& out, std::vector<const Crossing*>& order) {
    KindCounts sortCounts;
    std::sort(order.begin(), order.end(), [&sortCounts](const Crossing* l, const Crossing* r) {
        const Decision d = ZELExpCascade::Compare(l->q, r->q);
        sortCounts.Add(d);
        return d.sign < 0;
    });

    out << "    #  crossing   ToDouble (filtered kind)  ToNearestDouble           ulps apart      vs previous\n";
    int probes = 0, conversions = 0;
    bool ok = !sortCounts.unknown;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const Quadratic& q = order[i]->q;
        const double closed = ToDouble(ZELExpQuadraticNumber<ZELExpDynamic>(q.a, q.b, q.c, q.lowerRoot));
        int p = 0;
        const double nearest = ZELExpCascade::ToNearestDouble(q, &p);
        probes += p;
        ++conversions;
        std::string relation = "";
        if (i > 0) {
            const Decision d = ZELExpCascade::Compare(order[i - 1]->q, q);
            if (d.sign == ZELExpSignUnknown || d.sign > 0) ok = false;
            relation = std::string(d.sign == 0 ? "=" : (d.sign < 0 ? "<" : "?")) + " (" +
                       ZELExpCascade::KindName(d.kind) + ")";
        }
        std::string ulps = "-";
        if (std::isfinite(closed)) {
            const std::int64_t apart = UlpsApart(closed, nearest);
            ulps = apart == 0 ? "" : std::to_string(apart);
        }
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "  %3zu  %-10s %-25s %-25s %-15s %s", i + 1, order[i]->name.c_str(),
                      Number(closed).c_str(), Number(nearest).c_str(), ulps.c_str(), relation.c_str());
        std::string line = buffer;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << '\n';
    }
    const double total = static_cast<double>(sortCounts.Total());
    const auto share = [total](long n) { return total ? 100 * n / total : 0.0; };
    const long first = sortCounts.Of(Kind::SemiStatic), fixed = sortCounts.Of(Kind::FixedWidth);
    const long dynamic = sortCounts.Of(Kind::Dynamic), interval = sortCounts.Of(Kind::Interval);
    const long exact = sortCounts.Of(Kind::Exact);
    char buffer[600];
    std::snprintf(buffer, sizeof buffer,
                  "\n  std::sort made %ld comparisons: %ld decided by semi-static (%.1f%%), %ld by fixed-width\n"
                  "  (%.1f%%), %ld by dynamic (%.1f%%), %ld by interval (%.1f%%), %ld by exact (%.1f%%).\n"
                  "  ToNearestDouble took %.2f exact comparisons per value.\n",
                  sortCounts.Total(), first, share(first), fixed, share(fixed), dynamic, share(dynamic), interval,
                  share(interval), exact, share(exact), conversions ? static_cast<double>(probes) / conversions : 0.0);
    out << buffer;
    return ok;
}

// Every pair of crossings in the naive comparison, against the cascade; prints
// the first pair (in sorted order) that the naive comparison reverses, checked
// once more in the exact kind alone. Returns false when the check disagrees.
bool NaiveMistakes(std::ostream& out, const std::vector<const Crossing*>& order) {
    long pairs = 0, reversed = 0, brokenTies = 0, falseTies = 0;
    const Crossing* first[2] = {nullptr, nullptr};
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size(); ++j) {
            const Quadratic& l = order[i]->q;
            const Quadratic& r = order[j]->q;
            const int truth = ZELExpCascade::Compare(l, r).sign;
            const int naive = NaiveSign(l, r);
            ++pairs;
            if (naive == truth) continue;
            if (truth == 0) ++brokenTies;
            else if (naive == 0) ++falseTies;
            else {
                ++reversed;
                if (!first[0]) {
                    first[0] = order[i];
                    first[1] = order[j];
                }
            }
        }
    out << "  The naive comparison computes both roots as (b -+ sqrt(b*b - a*c))/a in\n"
           "  double and compares the results. Over all "
        << pairs << " pairs of crossings:\n"
        << "    reversed (x < y taken for x > y)   " << reversed << "\n"
        << "    distinct numbers taken as equal    " << falseTies << "\n"
        << "    equal numbers taken as distinct    " << brokenTies << "\n"
        << "  The library gets every one of them right.\n";
    if (!first[0]) {
        out << "  (No reversed pair in this scene.)\n";
        return true;
    }
    const Quadratic& l = first[0]->q;
    const Quadratic& r = first[1]->q;
    const Decision d = ZELExpCascade::Compare(l, r);
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> el(l.a, l.b, l.c, l.lowerRoot);
    const ZELExpQuadraticNumber<ZELExpFloatRingExtensionTS> er(r.a, r.b, r.c, r.lowerRoot);
    const int exact = ZELExpCompareNumbers(el, er);
    const int naive = NaiveSign(l, r);
    auto relation = [](int s) { return s < 0 ? "<" : (s > 0 ? ">" : "="); };
    out << "\n  The first reversed pair in sorted order:\n";
    for (const Crossing* c : first) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "    %-10s %s:%s:%s:%s\n", c->name.c_str(), Number(c->q.a).c_str(),
                      Number(c->q.b).c_str(), Number(c->q.c).c_str(), c->q.lowerRoot ? "lower" : "upper");
        out << buffer;
    }
    out << "    naive:    " << Number(Naive(l)) << " " << relation(naive) << " " << Number(Naive(r)) << "\n"
        << "    library:  " << first[0]->name << " " << relation(d.sign) << " " << first[1]->name << ", decided by "
        << ZELExpCascade::KindName(d.kind) << "; the exact kind alone agrees: " << relation(exact) << "\n"
        << "    nearest:  " << Number(ZELExpCascade::ToNearestDouble(l)) << " " << relation(d.sign) << " "
        << Number(ZELExpCascade::ToNearestDouble(r)) << "\n"
        << "  The cascade decides this pair from the signs of polynomial determinants in\n"
           "  the coefficients (exactly, in fixed-width integers, where they fit) and never\n"
           "  takes the cancelling difference b - sqrt(b*b - a*c).\n";
    return exact == d.sign && d.sign == -naive;
}

// ---------------------------------------------------------------------------
// A closer look: single comparisons in each kind.

// A type tag, so that one generic lambda can build its operands in any kind.
template <class T>
struct KindTag {
    using type = T;
};

template <class T>
ZELExpQuadraticNumber<T> InKind(const Quadratic& q) {
    return ZELExpQuadraticNumber<T>(T(q.a), T(q.b), T(q.c), q.lowerRoot);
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
        using ZELExpCascade::Kind;
        using ZELExpCascade::KindName;
        Line("", KindName(Kind::Dynamic), KindName(Kind::Interval), KindName(Kind::Exact), "");
        Line("", "-------", "--------", "-----", "");
    }

    void Row(const std::string& what, const Signs& s) {
        std::string note;
        if (s.failed[0] || s.failed[1] || s.failed[2]) {
            ++failures_;
            note = "(a kind failed)";
        } else if (s.value[0] == ZELExpSignUnknown && s.value[2] != ZELExpSignUnknown) {
            note = s.value[1] == ZELExpSignUnknown ? "<- only the exact kind decides" : "<- the filter cannot decide";
        }
        Line(what, SignText(s.value[0], s.failed[0]), SignText(s.value[1], s.failed[1]),
             SignText(s.value[2], s.failed[2]), note);
    }

    int Failures() const { return failures_; }

private:
    void Line(const std::string& what, const std::string& d, const std::string& i, const std::string& e,
              const std::string& note) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, "  %-40s %-9s%-9s%-7s%s", what.c_str(), d.c_str(), i.c_str(), e.c_str(),
                      note.c_str());
        std::string line = buffer;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out_ << line << '\n';
    }

    std::ostream& out_;
    int failures_ = 0;
};

const Crossing& Find(const std::vector<Crossing>& crossings, const std::string& name) {
    for (const Crossing& c : crossings)
        if (c.name == name) return c;
    return crossings.front();  // not reached: the names below are in the scene
}

int CloserLook(std::ostream& out, const std::vector<Crossing>& crossings) {
    const Crossing& abLower = Find(crossings, "A,B lower");
    const Crossing& abUpper = Find(crossings, "A,B upper");
    const Crossing& acLower = Find(crossings, "A,C lower");
    const Crossing& efLower = Find(crossings, "E,F lower");
    const Crossing& ghLower = Find(crossings, "G,H lower");

    Table table(out);
    table.Header();
    auto pair = [&table](const Crossing& l, const Crossing& r, const std::string& comment, bool linked) {
        table.Row(l.name + " - " + r.name + "  " + comment, InAllKinds([&](auto tag) {
                      using T = typename decltype(tag)::type;
                      ZELExpQuadraticNumber<T> left = InKind<T>(l.q);
                      const ZELExpQuadraticNumber<T> right = InKind<T>(r.q);
                      if (linked) left.conjugate = &right;  // the flags alone answer
                      return ZELExpCompareNumbers(left, right);
                  }));
    };
    pair(abLower, acLower, "(one point)", false);
    pair(efLower, ghLower, "(7e-18 apart)", false);
    pair(abLower, abUpper, "(linked)", true);
    const double nearest = ZELExpCascade::ToNearestDouble(abLower.q);
    table.Row(abLower.name + " - " + Number(nearest), InAllKinds([&](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(InKind<T>(abLower.q), T(nearest));
              }));
    table.Row(abLower.name + " - 1/3", InAllKinds([&](auto tag) {
                  using T = typename decltype(tag)::type;
                  return ZELExpCompareNumbers(InKind<T>(abLower.q), ZELExpRationalNumber<T>(T(1.0), T(3.0)));
              }));
    table.Row("sign of " + efLower.name, InAllKinds([&](auto tag) {
                  using T = typename decltype(tag)::type;
                  return SignOf(InKind<T>(efLower.q));
              }));

    out << "\n  Doubles for " << efLower.name << ":\n";
    const Quadratic& q = efLower.q;
    double value[3] = {0, 0, 0};
    bool failed[3] = {false, false, false};
    try { value[0] = ToDouble(InKind<ZELExpDynamic>(q)); } catch (...) { failed[0] = true; }
    try { value[1] = ToDouble(InKind<ZELExpInterval>(q)); } catch (...) { failed[1] = true; }
    try { value[2] = ToDouble(InKind<ZELExpFloatRingExtensionTS>(q)); } catch (...) { failed[2] = true; }
    const double best = ZELExpCascade::ToNearestDouble(q);
    const char* labels[3] = {"ToDouble, dynamic ", "ToDouble, interval", "ToDouble, exact   "};
    for (int i = 0; i < 3; ++i) {
        out << "    " << labels[i] << "  ";
        if (failed[i]) {
            out << "x\n";
            continue;
        }
        out << Number(value[i]) << "  (relative error " << Format("%.2g", std::fabs(value[i] - best) / best)
            << ")\n";
    }
    out << "    ToNearestDouble     " << Number(best) << "  (the nearest double, certified)\n"
        << "  The inexact kinds evaluate the closed form, which cancels here. The exact\n"
           "  kind's ToDouble brackets the root within 1e-12 * max(1, |root|), an\n"
           "  absolute 1e-12 for a root this small. ToNearestDouble decides the last bit\n"
           "  by exact comparisons with the midpoints between neighbouring doubles.\n";
    return table.Failures() + (failed[0] || failed[1] || failed[2] ? 1 : 0);
}

}  // namespace

int RunDemo(std::ostream& out) {
    out << "zelexp demo: sorting circle intersections, certified\n"
           "\n"
           "A quadratic number is one root of a*x^2 - 2*b*x + c, written a:b:c:lower\n"
           "or a:b:c:upper. The library compares such numbers in three arithmetic\n"
           "kinds: dynamic, a floating-point filter; interval, interval arithmetic;\n"
           "and exact, exact arithmetic. The inexact kinds may answer unknown, never\n"
           "wrongly. The cascade compares two numbers first with a semi-static\n"
           "filter, then decides exactly in fixed-width integers where the\n"
           "coefficients fit at one scale (integer data always do), then asks\n"
           "dynamic, then exact, and keeps the first certain answer.\n"
           "\n"
           "1. The scene\n"
           "\n";
    PrintScene(out);
    out << "\n"
           "  Two circles meet on the line where their equations agree. Substituting\n"
           "  the line into the first circle gives a quadratic in x with integer\n"
           "  coefficients: its roots, lower and upper, are the x-coordinates of the\n"
           "  two crossings, and the records of one pair are linked as conjugates.\n"
           "\n"
           "2. The crossings' x-coordinates, sorted with the cascade\n"
           "\n";
    const std::vector<Crossing> crossings = BuildCrossings();
    std::vector<const Crossing*> order;
    for (const Crossing& c : crossings) order.push_back(&c);
    bool ok = SortAndPrint(out, order);
    out << "  ulps apart: how many doubles lie between ToDouble of the filtered kind\n"
           "  (the closed form in doubles) and the nearest double.\n"
           "\n"
           "3. Where the naive double comparison goes wrong\n"
           "\n";
    ok = NaiveMistakes(out, order) && ok;
    out << "\n4. A closer look: single comparisons in each kind\n\n";
    ok = CloserLook(out, crossings) == 0 && ok;
    out << "\nTry: zelexp compare 1:2:3:lower 1    or    zelexp --help\n"
           "     zelexp cross 0:0:25 6:0:25     (where two circles cross, exactly)\n";
    return ok ? 0 : 1;
}

}  // namespace zelexp
