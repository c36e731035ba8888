#include "console/number_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace corvamel {
namespace {

TEST(NumberText, Integers) {
    const struct {
        int value;
        const char* text;
    } cases[] = {
        {57, " 57 "},    {-3, "-3 "},         {0, " 0 "},         {1, " 1 "},
        {-1, "-1 "},     {32767, " 32767 "}, {-32768, "-32768 "}, {10000, " 10000 "},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberText, Reals) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, " 0 "},
        {-0.0f, " 0 "},
        {0.5f, " .5 "},
        {0.05f, " .05 "},
        {0.25f, " .25 "},
        {5.0f, " 5 "},
        {12.25f, " 12.25 "},
        {60.0f, " 60 "},
        {60.5f, " 60.5 "},
        // 119.6 is held as 119.599998474...: the seventh digit is raised.
        {119.6f, " 119.6 "},
        {0.1f, " .1 "},
        {1.0f / 3.0f, " .3333333 "},
        {2.0f / 3.0f, " .6666667 "},
        {1234567.0f, " 1234567 "},
        {1000000.0f, " 1000000 "},
        {12345678.0f, " 1.234568E+07 "},
        {1e7f, " 1E+07 "},
        {1.5e-8f, " 1.5E-08 "},
        {1e-8f, " 1E-08 "},
        // The smallest fixed-form fractions: the last digit at 10^-7.
        {1e-7f, " .0000001 "},
        {0.1234567f, " .1234567 "},
        {1.2e-7f, " 1.2E-07 "},
        {0.01234567f, " 1.234567E-02 "},
        {0.0123f, " .0123 "},
        {-1.5f, "-1.5 "},
        {-60.0f, "-60 "},
        {-0.25f, "-.25 "},
        {-12345678.0f, "-1.234568E+07 "},
        // An exact half in the eighth digit goes up, not to the even side.
        {1234568.5f, " 1234569 "},
        {1234567.5f, " 1234568 "},
        // Digits 9999999 and a dropped 7: the carry adds a digit and the
        // form changes.
        {99999997952.0f, " 1E+11 "},
        {9.99999974737875e-05f, " .0001 "},
        {0.99999994f, " .9999999 "},
        {std::numeric_limits<float>::max(), " 3.402823E+38 "},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
        {std::numeric_limits<float>::min(), " 1.175494E-38 "},
    };
    for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

TEST(NumberText, RealsThatAreNotNumbersAreNamed) {
    EXPECT_EQ(number_text(std::numeric_limits<float>::infinity()), " Inf ");
    EXPECT_EQ(number_text(-std::numeric_limits<float>::infinity()), "-Inf ");
    EXPECT_EQ(number_text(std::numeric_limits<float>::quiet_NaN()), " NaN ");
}

}  // namespace
}  // namespace corvamel
