// The vertices of an arrangement of circles: every crossing point of every
// pair, built exactly, sorted, and merged where points coincide. Three
// circles through one point give three crossings there, from three pairs
// with three different records: CompareXY proves them equal, where doubles
// could only tell that they are close.
#include <ZELExpCrossings.h>

#include <cstdio>
#include <vector>

int main() {
    using namespace ZELExpCascade;
    const Circle circles[] = {
        // x^2 + y^2 = 25, (x - 3)^2 + (y - 2)^2 = 10 and 3 times the first
        // minus 2 times the second: three circles through the two crossings
        // of the first two, at x = (42 -+ 2*sqrt(129))/13.
        {0, 0, 25}, {3, 2, 10}, {-6, -4, 133},
        // Centres (1, k) with squared radii 1 + k^2: through (0, 0) and (2, 0).
        {1, -2, 5}, {1, 1, 2}, {1, 3, 10},
    };
    const std::size_t n = sizeof circles / sizeof circles[0];
    std::vector<CrossingPoint> points;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j) {
            const Crossings c = Cross(circles[i], circles[j]);
            for (int k = 0; k < PointCount(c.status); ++k) points.push_back(c.points[k]);
        }
    // Sorted by x, then y: equal points are neighbours, and CompareXY is 0
    // for the same point only.
    SortPoints(points.data(), points.size());
    int vertices = 0, triple = 0;
    for (std::size_t i = 0; i < points.size();) {
        std::size_t j = i + 1;
        while (j < points.size() && CompareXY(points[i], points[j]).sign == ZELExpSignZero) ++j;
        std::printf("(%.17g, %.17g)  %zu pair%s\n", points[i].x.nearest, points[i].y.nearest, j - i,
                    j - i == 1 ? "" : "s");
        ++vertices;
        triple += j - i == 3;
        i = j;
    }
    std::printf("%zu crossings, %d vertices\n", points.size(), vertices);
    // The scene has four points where three circles meet (three pairs each).
    return triple == 4 ? 0 : 1;
}
