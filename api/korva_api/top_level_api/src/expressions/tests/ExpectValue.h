// The comparison of expression values in the tests: NaN stands for a
// failed or non-finite evaluation.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace math_expr_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline void expectValue(double value, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(value)) << "«" << what << "» gave " << value;
  } else {
    EXPECT_EQ(value, expected) << "«" << what << "»";
  }
}

}  // namespace math_expr_test
