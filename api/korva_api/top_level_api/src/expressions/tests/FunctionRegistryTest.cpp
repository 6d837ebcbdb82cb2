// The registry's names: folding, the messages of missing names, the
// reserved stateful names and the variables of a measurement.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "ExpectValue.h"
#include "math_expr/FunctionRegistry.h"

namespace {

using math_expr::FunctionRegistry;
using math_expr::MeasurementInfo;

using math_expr_test::kNaN;

// Every spelling of a constant leads to the same value, while a variable matches only as written.
// The last check splits its strings after \x89 because a hex escape takes in all hex digits that
// follow, and the A or a would become part of it.
TEST(FunctionRegistry, ConstantAndFunctionNamesFoldVariablesDoNot) {
  const FunctionRegistry& registry = FunctionRegistry::instance();
  EXPECT_EQ(&registry, &FunctionRegistry::instance());
  for (const char* name : {"PI", "Pi", "pi"}) EXPECT_EQ(registry.getConstant(name), 3.141592653589793) << name;
  EXPECT_TRUE(registry.hasVariable("time"));
  EXPECT_FALSE(registry.hasVariable("TIME"));
  EXPECT_TRUE(registry.isStateful("LOWPASS"));
  EXPECT_TRUE(registry.isStateful("rmin"));
  // "rmi" is a prefix of the stateful "rmin", so a search that accepted partial matches would fail
  // here.
  EXPECT_FALSE(registry.isStateful("rmi"));
  EXPECT_FALSE(registry.isStateful("sin"));
  EXPECT_TRUE(registry.hasAccumulation("Sum"));
  // Only ASCII letters fold: a name with other bytes stays as it is.
  EXPECT_EQ(math_expr::foldAsciiLower("\xC3\x89"
                                      "Ab_9"),
            "\xC3\x89"
            "ab_9");
}

// Each kind of name has its own lookup: sin exists with one argument but is missing among the
// binary functions. "Foo" and "Tau" keep their capitals in the message although lookup folds them.
TEST(FunctionRegistry, MissingNamesThrowWithTheNameAsWritten) {
  const FunctionRegistry& registry = FunctionRegistry::instance();
  const struct {
    // A lambda without captures converts to a plain function pointer. That lets one table hold
    // calls to getters with different return types, whose results are dropped.
    void (*query)(const FunctionRegistry&);
    const char* message;
  } cases[] = {
      {[](const FunctionRegistry& r) { r.getUnary("Foo"); }, "Unknown unary function Foo"},
      {[](const FunctionRegistry& r) { r.getBinary("sin"); }, "Unknown binary function sin"},
      {[](const FunctionRegistry& r) { r.getTernary("x"); }, "Unknown ternary function x"},
      {[](const FunctionRegistry& r) { r.getConstant("Tau"); }, "Unknown constant Tau"},
      {[](const FunctionRegistry& r) { r.getVariable("TIME"); }, "Unknown variable TIME"},
      {[](const FunctionRegistry& r) { r.getAccumulation("avg"); }, "Unknown accumulation function avg"},
      {[](const FunctionRegistry& r) { r.getMeasurementConstant("x"); }, "Unknown measurement constant x"},
  };
  for (const auto& c : cases) {
    try {
      c.query(registry);
      ADD_FAILURE() << c.message << ": nothing thrown";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

// Lookups search the tables in name order: a name filed out of order would
// be missing to every expression that uses it.
TEST(FunctionRegistry, EveryNameOfTheLanguageIsFound) {
  const FunctionRegistry& registry = FunctionRegistry::instance();
  for (const char* name :
       {"abs",  "isnan", "exp",  "exp2", "sqrt",  "cbrt",  "ln",    "log",   "sin",  "cos",   "tan",   "asin", "acos",
        "atan", "sinh",  "cosh", "tanh", "asinh", "acosh", "atanh", "floor", "ceil", "trunc", "round", "noise"}) {
    EXPECT_NO_THROW(registry.getUnary(name)) << name;
  }
  for (const char* name : {"mod", "pow", "hypot", "atan2"}) EXPECT_NO_THROW(registry.getBinary(name)) << name;
  for (const char* name : {"min", "max", "sum", "prod"}) EXPECT_NO_THROW(registry.getAccumulation(name)) << name;
  for (const char* name : {"pi", "e", "nan", "dim"}) EXPECT_TRUE(registry.hasConstant(name)) << name;
  for (const char* name : {"time", "mtime", "sr", "scnt"}) EXPECT_TRUE(registry.hasVariable(name)) << name;
  EXPECT_NO_THROW(registry.getTernary("lerp"));
  // Finding a name does not show that it leads to the right function, so two are also called: the
  // sides 3 and 4 give 5, and the cube root of 27 is 3.
  EXPECT_DOUBLE_EQ(registry.getBinary("hypot")(3, 4), 5);
  EXPECT_DOUBLE_EQ(registry.getUnary("cbrt")(27), 3);
}

TEST(FunctionRegistry, VariablesFollowTheMeasurement) {
  const FunctionRegistry& registry = FunctionRegistry::instance();
  // The filled rows agree with a time of 2000 * 0.001 = 2 and a start of 1. A stop of 1.5 lies
  // between start and now, so mtime is 0. A stop of 0.5 (before the start), of 3 (still ahead) or
  // of NaN leaves mtime at 2 - 1 = 1. Without a start it is 0.
  const struct {
    MeasurementInfo info;
    const char* name;
    double expected;
  } cases[] = {
      {{kNaN, kNaN, 0, kNaN, kNaN}, "sr", kNaN},   {{kNaN, kNaN, 0, kNaN, kNaN}, "scnt", 0},
      {{kNaN, kNaN, 0, kNaN, kNaN}, "time", kNaN}, {{kNaN, kNaN, 0, kNaN, kNaN}, "mtime", 0},
      {{1000, 0.001, 2000, 1, kNaN}, "mtime", 1},  {{1000, 0.001, 2000, 1, 1.5}, "mtime", 0},  // stopped before now
      {{1000, 0.001, 2000, 1, 0.5}, "mtime", 1},  // stop before start: running
      {{1000, 0.001, 2000, 1, 3}, "mtime", 1},     {{1000, 0.001, 2000, 1, kNaN}, "time", 2},
      {{1000, 0.001, 2000, 1, kNaN}, "sr", 1000},
  };
  for (const auto& c : cases) {
    const double value = registry.getVariable(c.name)(c.info);
    // NaN compares unequal even to itself, so it needs its own test.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(value)) << c.name;
    } else {
      // Allows a few units in the last place, since a product such as 2000 * 0.001 may be rounded.
      EXPECT_DOUBLE_EQ(value, c.expected) << c.name;
    }
  }
}

}  // namespace
