/*
 * Chooses sample sizes, reports failures and tallies undecided signs for the property tests. Count
 * adds each answer to a family and kind, the two summing methods total a kind over the families,
 * and Report prints both levels and records the totals as test properties. Report only reads the
 * counters, so it covers what was counted before the call.
 */
#include "PropertyHarness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

#include <gtest/gtest.h>

#include <ZELExpCascade.h>

namespace zelexp_test {

bool LongTestsEnabled() {
    const char* value = std::getenv("ZELEXP_LONG_TESTS");
    // The match is exact: "true", "01" or an empty value keeps the default count.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

std::size_t PropertyCaseCount(std::size_t defaultCount, std::size_t longCount) {
    return LongTestsEnabled() ? longCount : defaultCount;
}

std::string SignText(int sign) {
    switch (sign) {
        case ZELExpSignUnknown: return "unknown";
        case ZELExpSignNegative: return "-1";
        case ZELExpSignZero: return "0";
        case ZELExpSignPositive: return "+1";
        default: return "invalid(" + std::to_string(sign) + ")";
    }
}

void FailureLog::Fail(const std::string& message) {
    // Counting first means that the call which reaches the limit also adds the stopping message:
    // with a limit of 5, the fifth one does.
    ++count_;
    ADD_FAILURE() << message;
    if (Exhausted()) ADD_FAILURE() << "stopping after " << count_ << " failures";
}

// The counters are sized from names_, not from the parameter, which has been moved from by then.
// This relies on names_ being declared before counts_.
UnknownTally::UnknownTally(std::vector<std::string> familyNames)
    : names_(std::move(familyNames)), counts_(names_.size()) {}

void UnknownTally::Count(std::size_t family, Kind kind, int answer) {
    // An out-of-range family throws std::out_of_range; kind is used as an index unchecked, so it
    // must be one of the three real kinds, not kKinds.
    Counts& c = counts_.at(family);
    ++c.comparisons[kind];
    if (answer == ZELExpSignUnknown) ++c.unknowns[kind];
}

std::uint64_t UnknownTally::Comparisons(Kind kind) const {
    std::uint64_t n = 0;
    for (const Counts& c : counts_) n += c.comparisons[kind];
    return n;
}

std::uint64_t UnknownTally::Unknowns(Kind kind) const {
    std::uint64_t n = 0;
    for (const Counts& c : counts_) n += c.unknowns[kind];
    return n;
}

namespace {

std::string Share(std::uint64_t unknowns, std::uint64_t comparisons) {
    // A dash keeps a kind that was never run distinct from one that was always decided, and avoids
    // dividing by zero. Otherwise 3 unknowns in 400 comparisons give 0.75%.
    if (comparisons == 0) return "     -";
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f%%", 100.0 * static_cast<double>(unknowns) / static_cast<double>(comparisons));
    return text;
}

// The kinds are counted in the cascade's order, so they take its names.
const char* KindName(std::size_t kind) { return ZELExpCascade::KindName(static_cast<ZELExpCascade::Kind>(kind)); }

}  // namespace

void UnknownTally::Report(const std::string& predicate, std::ostream& out) const {
    char line[256];
    out << "[unknown share] " << predicate << "  (family: comparisons per kind; unknown share dynamic interval exact)\n";
    for (std::size_t f = 0; f < names_.size(); ++f) {
        const Counts& c = counts_[f];
        if (c.comparisons[kExact] == 0 && c.comparisons[kDynamic] == 0) continue;
        // The count column shows the dynamic kind's comparisons, while each share is divided by
        // its own kind's count.
        std::snprintf(line, sizeof line, "  %-34s %10llu  %s %s %s\n", names_[f].c_str(),
                      static_cast<unsigned long long>(c.comparisons[kDynamic]),
                      Share(c.unknowns[kDynamic], c.comparisons[kDynamic]).c_str(),
                      Share(c.unknowns[kInterval], c.comparisons[kInterval]).c_str(),
                      Share(c.unknowns[kExact], c.comparisons[kExact]).c_str());
        out << line;
    }
    // The total share divides summed unknowns by summed comparisons, so large families weigh more:
    // 1 of 10 and 0 of 90 give 1.00%, not the mean of 5.00%.
    std::snprintf(line, sizeof line, "  %-34s %10llu  %s %s %s\n", "all families",
                  static_cast<unsigned long long>(Comparisons(kDynamic)),
                  Share(Unknowns(kDynamic), Comparisons(kDynamic)).c_str(),
                  Share(Unknowns(kInterval), Comparisons(kInterval)).c_str(),
                  Share(Unknowns(kExact), Comparisons(kExact)).c_str());
    out << line;
    out.flush();
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        ::testing::Test::RecordProperty(predicate + "_" + KindName(k) + "_comparisons",
                                        std::to_string(Comparisons(kind)));
        ::testing::Test::RecordProperty(predicate + "_" + KindName(k) + "_unknown_share",
                                        Share(Unknowns(kind), Comparisons(kind)));
    }
}

}  // namespace zelexp_test
