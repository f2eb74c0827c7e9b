// Circle crossings: where circles with integer centres and radii cross the
// x-axis, compared and sorted with certified answers by the cascade.
#include <ZELExpCascade.h>

#include <cstdio>
#include <vector>

int main() {
    // (x - cx)^2 + cy^2 = r^2 is x^2 - 2*cx*x + (cx^2 + cy^2 - r^2) = 0:
    // a = 1, b = cx, c = cx^2 + cy^2 - r^2; two crossings when r^2 > cy^2.
    const double circles[][3] = {{0, 3, 5}, {8, 4, 5}, {1, 0, 3}, {-4, 2, 3}, {11, 1, 4}};
    std::vector<ZELExpCascade::Quadratic> xs;
    xs.reserve(10);  // the conjugate links are addresses: no reallocation
    for (const auto& k : circles) {
        const double c = k[0] * k[0] + k[1] * k[1] - k[2] * k[2];
        xs.push_back({1.0, k[0], c, true});
        xs.push_back({1.0, k[0], c, false});
        xs[xs.size() - 2].conjugate = &xs.back();  // the two roots of one circle
    }
    // The first circle's right crossing (x = 4) against the second's left (x = 5).
    const ZELExpCascade::Decision d = ZELExpCascade::Compare(xs[1], xs[2]);
    std::printf("4 - 5: sign %d, decided by the %s kind\n", d.sign, ZELExpCascade::KindName(d.kind));

    // Sort keys certify an enclosure once per number; the sort compares
    // doubles and asks the cascade only where enclosures overlap.
    std::vector<ZELExpCascade::SortKey> keys;
    for (const ZELExpCascade::Quadratic& q : xs) keys.push_back(ZELExpCascade::MakeSortKey(q));
    ZELExpCascade::SortKeys(keys.begin(), keys.end());
    int wrong = d.sign != ZELExpSignNegative;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        std::printf("%.17g%s", ZELExpCascade::ToNearestDouble(*keys[i].record), i + 1 < keys.size() ? " " : "\n");
        if (i > 0) wrong += ZELExpCascade::Compare(*keys[i - 1].record, *keys[i].record).sign == ZELExpSignPositive;
    }
    return wrong == 0 ? 0 : 1;
}
