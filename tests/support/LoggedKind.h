#ifndef ZELEXP_TEST_LOGGED_KIND_H
#define ZELEXP_TEST_LOGGED_KIND_H

// LoggedKind: a test-only arithmetic kind that records what the predicate
// templates do with it.
//
// A value holds a double and a label, the expression that produced it written
// out in full with every operation parenthesised: the product of the
// coefficients named "a1" and "b2" is "(a1*b2)", the constant 2 is "2", and J
// is "((a1*b2)-(a2*b1))". The label therefore pins the grouping and the operand
// order of every expression a template forms.
//
// Every construction ("new <label>"), copy ("copy <label>"), assignment,
// destruction ("del <label>") and sign test ("sign <label>") is appended to one
// shared log, in the order in which it happens. Over small integer data the
// double arithmetic is exact, so Sign() is the true sign.
//
// Two hooks steer a test:
//   - a set of labels whose Sign() answers ZELExpSignUnknown, to stop a
//     decision tree at a chosen determinant;
//   - a countdown that makes the n-th creation (construction or copy) throw
//     std::bad_alloc before anything is logged, to follow the unwinding.
//
// The log is a single process-wide object: tests using this kind run on one
// thread and reset it (LoggedKind::Reset) before the step they observe.

#include <cstddef>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ZELExpArithmeticKind.h"
#include "ZELExpQuadraticNumberRecord.h"
#include "ZELExpSign.h"

namespace zelexp_test {

class LoggedKind {
public:
    struct Log {
        std::vector<std::string> events;
        std::vector<double> signedValues;  // the value of each Sign() call, in order
        std::set<std::string> unknownLabels;
        long live = 0;                 // values constructed and not yet destroyed
        long creationsBeforeThrow = -1;  // < 0: never throw
    };

    static Log& TheLog() {
        static Log log;
        return log;
    }

    // Clears the events and the hooks; the live count is kept, since values
    // built before the reset are still alive.
    static void Reset() {
        Log& log = TheLog();
        log.events.clear();
        log.signedValues.clear();
        log.unknownLabels.clear();
        log.creationsBeforeThrow = -1;
    }

    // A constant, labelled by its value ("2", "4", "0.5").
    LoggedKind(double v) : value(v), label(Format(v)) { Created("new "); }  // NOLINT: implicit like the real kinds

    // A named input, such as a coefficient "a1".
    LoggedKind(double v, std::string name) : value(v), label(std::move(name)) { Created("new "); }

    LoggedKind(const LoggedKind& other) : value(other.value), label(other.label) { Created("copy "); }

    LoggedKind& operator=(const LoggedKind& other) {
        value = other.value;
        label = other.label;
        TheLog().events.push_back("assign " + label);
        return *this;
    }

    ~LoggedKind() {
        Log& log = TheLog();
        log.events.push_back("del " + label);
        --log.live;
    }

    ZELExpSign_t Sign() const {
        Log& log = TheLog();
        log.events.push_back("sign " + label);
        log.signedValues.push_back(value);
        if (log.unknownLabels.count(label) != 0) return ZELExpSignUnknown;
        if (value > 0) return ZELExpSignPositive;
        if (value < 0) return ZELExpSignNegative;
        return ZELExpSignZero;
    }

    double value;
    std::string label;

private:
    static std::string Format(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }

    void Created(const char* what) {
        Log& log = TheLog();
        if (log.creationsBeforeThrow == 0) {
            log.creationsBeforeThrow = -1;
            throw std::bad_alloc();
        }
        if (log.creationsBeforeThrow > 0) --log.creationsBeforeThrow;
        log.events.push_back(what + label);
        ++log.live;
    }

    friend LoggedKind Combine(const LoggedKind& x, char op, const LoggedKind& y, double v) {
        return LoggedKind(v, "(" + x.label + op + y.label + ")");
    }
};

inline LoggedKind operator+(const LoggedKind& x, const LoggedKind& y) { return Combine(x, '+', y, x.value + y.value); }
inline LoggedKind operator-(const LoggedKind& x, const LoggedKind& y) { return Combine(x, '-', y, x.value - y.value); }
inline LoggedKind operator*(const LoggedKind& x, const LoggedKind& y) { return Combine(x, '*', y, x.value * y.value); }

}  // namespace zelexp_test

// The tests instantiate the predicate templates over this kind.
template <>
struct ZELExpIsArithmeticKind<zelexp_test::LoggedKind> : std::true_type {};

namespace zelexp_test {

// The record of operand `index` ("1" or "2"), its coefficients named a<i>, b<i>,
// c<i>. Building it logs the copies that the record's constructor makes;
// callers reset the log afterwards.
inline ZELExpQuadraticNumber<LoggedKind> LoggedQuadratic(double a, double b, double c, const std::string& index,
                                                          bool lowerRoot) {
    return ZELExpQuadraticNumber<LoggedKind>(LoggedKind(a, "a" + index), LoggedKind(b, "b" + index),
                                             LoggedKind(c, "c" + index), lowerRoot);
}

// The labels that the determinants of the pair (q1, q2) must carry when they
// are formed in their defined grouping and operand order, with q1's
// coefficients named a1, b1, c1 and q2's a2, b2, c2.
namespace logged_labels {
inline const std::string J = "((a1*b2)-(a2*b1))";
inline const std::string K = "(((a1*c2)+(a2*c1))-((2*b1)*b2))";
inline const std::string L = "((a1*c2)-(a2*c1))";
inline const std::string N = "((b1*c2)-(b2*c1))";
inline const std::string M = "(((2*b1)*" + J + ")-(a1*" + L + "))";
inline const std::string R = "(((4*" + J + ")*" + N + ")-(" + L + "*" + L + "))";

// "J", "K", "L", "M", "N" or "R" for a determinant's label, "" for any other.
inline std::string NameOf(const std::string& label) {
    if (label == J) return "J";
    if (label == K) return "K";
    if (label == L) return "L";
    if (label == M) return "M";
    if (label == N) return "N";
    if (label == R) return "R";
    return "";
}

// The label of a determinant by its one-letter name.
inline const std::string& LabelOf(char name) {
    switch (name) {
        case 'J': return J;
        case 'K': return K;
        case 'L': return L;
        case 'M': return M;
        case 'N': return N;
        default: return R;
    }
}
// Every value that forming one determinant creates, in order, its own label
// last: the intermediates of its defined grouping, each operation's right
// operand formed before its left operand.
inline std::vector<std::string> CreatedBy(char name) {
    switch (name) {
        case 'J': return {"(a2*b1)", "(a1*b2)", J};
        case 'K': return {"2", "(2*b1)", "((2*b1)*b2)", "(a2*c1)", "(a1*c2)", "((a1*c2)+(a2*c1))", K};
        case 'L': return {"(a2*c1)", "(a1*c2)", L};
        case 'N': return {"(b2*c1)", "(b1*c2)", N};
        case 'M': return {"(a1*" + L + ")", "2", "(2*b1)", "((2*b1)*" + J + ")", M};
        default: return {"(" + L + "*" + L + ")", "4", "(4*" + J + ")", "((4*" + J + ")*" + N + ")", R};
    }
}
}  // namespace logged_labels

// The events of the log that begin with `prefix` ("new ", "sign ", "del "),
// with the prefix removed.
inline std::vector<std::string> LoggedEvents(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : LoggedKind::TheLog().events)
        if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e.substr(prefix.size()));
    return out;
}

// The determinants whose sign was asked, in order, as a string of their
// one-letter names ("JKM"); a sign asked of anything else shows as "[label]".
inline std::string SignsAsked() {
    std::string out;
    for (const std::string& label : LoggedEvents("sign ")) {
        const std::string name = logged_labels::NameOf(label);
        out += name.empty() ? "[" + label + "]" : name;
    }
    return out;
}

// The determinants created, in order of creation, as one-letter names;
// intermediates of the determinants are left out.
inline std::string DeterminantsCreated() {
    std::string out;
    for (const std::string& label : LoggedEvents("new ")) {
        out += logged_labels::NameOf(label);
    }
    return out;
}

// The determinants destroyed, in order of destruction, as one-letter names.
inline std::string DeterminantsDestroyed() {
    std::string out;
    for (const std::string& label : LoggedEvents("del ")) {
        out += logged_labels::NameOf(label);
    }
    return out;
}

}  // namespace zelexp_test

#endif
