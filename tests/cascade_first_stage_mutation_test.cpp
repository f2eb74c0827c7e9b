// The check against the exact kind can catch a first-stage bound that is too
// small: this file's own copy of the first stage has every bound divided by 8,
// and on the property families where numbers lie close together (roots an ulp
// apart, coefficients a few ulps apart, shared roots, proportional records)
// it certifies wrong signs, while the stage with its own bounds (the copy in
// support/FirstStageForTests.h, built as the library's), asked on the same
// pairs, gives none.

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <string>

#include "InputRecords.h"
#include "PropertyHarness.h"
#include "QuadraticSamples.h"
#include "ZELExpQuadraticNumber.h"

#define ZELEXP_SEMI_STATIC_TEST_BOUND_SCALE 0.125
#include "FirstStage.h"
#include "FirstStageForTests.h"

namespace {

using namespace zelexp_test;
using ZELExpCascade::InstructionSet;
using ZELExpCascade::Quadratic;
using Exact = ZELExpFloatRingExtensionTS;

TEST(FirstStageMutation, BoundsDividedByEightGiveWrongSignsTheLibraryDoesNot) {
    const QuadraticPairFamily families[] = {QuadraticPairFamily::kRootsOneUlpApart,
                                            QuadraticPairFamily::kNearbyCoefficients,
                                            QuadraticPairFamily::kSharedRoot, QuadraticPairFamily::kProportional};
    SampleGenerator generator(0x3a7a7e);
    std::size_t shrunkWrong = 0, libraryWrong = 0, decided = 0;
    const std::size_t perFamily = PropertyCaseCount(20000, 400000);
    for (const QuadraticPairFamily family : families) {
        for (std::size_t i = 0; i < perFamily; ++i) {
            const QuadraticPairCase c = generator.QuadraticPair(family);
            if (!IsFinite(c.left) || !IsFinite(c.right)) continue;
            const Quadratic l{c.left.a, c.left.b, c.left.c, c.left.lowerRoot};
            const Quadratic r{c.right.a, c.right.b, c.right.c, c.right.lowerRoot};
            const int exact = ZELExpCompareNumbers(MakeQuadratic<Exact>(c.left), MakeQuadratic<Exact>(c.right));
            const int shrunk = ZELExpCascade::semistatic::ComparePair(l, r);
            shrunkWrong += shrunk != ZELExpCascade::semistatic::kOpen && shrunk != exact;
            for (const InstructionSet set : {InstructionSet::Generic, InstructionSet::Avx2Fma}) {
                const int library = zelexp_test::FirstStageCompare(l, r, set);
                decided += library != ZELExpSignUnknown;
                if (library != ZELExpSignUnknown && library != exact) {
                    ++libraryWrong;
                    ADD_FAILURE() << "zelexp compare " << Describe(c.left) << " " << Describe(c.right) << ": first stage "
                                  << library << ", exact " << exact;
                }
            }
        }
    }
    std::cout << "bounds / 8: " << shrunkWrong << " wrong; the library: " << libraryWrong << " wrong of " << decided
              << " decided\n";
    EXPECT_GT(shrunkWrong, 0u);
    EXPECT_EQ(libraryWrong, 0u);
}

}  // namespace
