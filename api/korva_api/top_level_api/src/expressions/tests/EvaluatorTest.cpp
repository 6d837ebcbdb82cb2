// The values of expression texts: arithmetic, comparisons and logic around
// NaN, the if-expression, calls of the registry's functions, vectors at
// positions and channel reads through a provider.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ExpectValue.h"
#include "math_expr/Evaluator.h"
#include "math_expr/FunctionRegistry.h"

namespace {

using namespace math_expr;

using math_expr_test::expectValue;
using math_expr_test::kNaN;

struct Case {
  const char* text;
  double expected;  // NaN: the evaluation fails or is not finite
};

const Case kValues[] = {
    {"1 + 2 * 3", 7},
    {"(1 + 2) * 3", 9},
    {"2 - 3 - 4", -5},
    {"8 / 2 / 2", 2},
    {"-2 * -2", 4},
    {"- 3", -3},
    {"1 / 0", kNaN},
    {"0 / 0", kNaN},
    {"1 < 2", 1},
    {"1 < 2 < 3", 1},
    {"nan == nan", 0},
    {"nan != nan", 1},
    {"nan < 1", 0},
    {"nan and 1", 1},
    {"0 and nan", 0},
    {"0 or nan", 1},
    {"0 OR 0", 0},
    {"not nan", 0},
    {"not 0", 1},
    {"not 2", 0},
    {"if(2, 10, 20)", 20},
    {"if(1 < 2, 10, 20)", 10},
    {"if(nan, 10, 20)", 20},
    {"if(1, 10, nosuchname)", 10},
    {"0 and nosuchname", kNaN},
    {"sum(1, 2, 3)", 6},
    {"prod(2, 3, 4)", 24},
    {"sum(4)", 4},
    {"sum()", kNaN},
    {"max(1, nan)", 1},
    {"MIN(3, 1, 2)", 1},
    {"lowpass(1, 2)", kNaN},
    {"rmin(1)", kNaN},
    {"nosuchname()", kNaN},
    {"nosuchname(1, 2, 3, 4)", kNaN},
    {"pi", 3.141592653589793},
    {"PI", 3.141592653589793},
    {"E", 2.718281828459045},
    {"nan", kNaN},
    {"dim", 0},
    {"time", kNaN},
    {"sr", kNaN},
    {"scnt", 0},
    {"mtime", 0},
    {"TIME", kNaN},  // variables match as written
    {"${x}", kNaN},
    {"round(2.5)", 3},
    {"round(-2.5)", -3},
    {"lerp(2, 4, 0.5)", 3},
    {"mod(7, 3)", 1},
    {"log(1000)", 3},
    {"ln(e)", 1},
    {"sin(0)", 0},
    {"SIN(0)", 0},
    {"pow(2, 10)", 1024},
    {"isnan(nan)", 1},
    {"2and 3", kNaN},  // no parse
    {"'ch'", kNaN},    // no provider
};

TEST(ExpressionEvaluation, TextsHaveTheirValues) {
  Evaluator evaluator(FunctionRegistry::instance());
  for (const Case& c : kValues) expectValue(evaluator.evaluate(c.text, 0), c.expected, c.text);
}

// Numbers and names do not follow the host's locale (GUI hosts set one
// whose decimal mark is a comma).
TEST(ExpressionEvaluation, TheLocaleChangesNothing) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.utf8") == nullptr) GTEST_SKIP() << "no de_DE.utf8 locale";
  Evaluator evaluator(FunctionRegistry::instance());
  for (const Case& c : kValues) expectValue(evaluator.evaluate(c.text, 0), c.expected, c.text);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ExpressionEvaluation, VectorsGiveTheValueAtThePosition) {
  Evaluator evaluator(FunctionRegistry::instance());
  const struct {
    const char* text;
    std::uint64_t position;
    double expected;
  } cases[] = {
      {"[1, 2, 3]", 0, 1}, {"[1, 2, 3]", 2, 3}, {"[1, 2, 3]", 3, kNaN}, {"[5]", 0, 5}, {"[5]", 1000, 5},
  };
  for (const auto& c : cases) {
    expectValue(evaluator.evaluate(c.text, c.position), c.expected,
                c.text + std::string(" @") + std::to_string(c.position));
  }
}

// Unknown functions of one to three arguments are a fault of the
// description, not a value: they throw, in the case the text wrote.
TEST(ExpressionEvaluation, UnknownFunctionsOfOneToThreeArgumentsThrow) {
  Evaluator evaluator(FunctionRegistry::instance());
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"nosuchname(1)", "Unknown unary function nosuchname"},
      {"NoSuchName(1, 2)", "Unknown binary function NoSuchName"},
      {"nosuchname(1, 2, 3)", "Unknown ternary function nosuchname"},
      {"pow(2)", "Unknown unary function pow"},
      {"sin(1, 2)", "Unknown binary function sin"},
  };
  for (const auto& c : cases) {
    try {
      evaluator.evaluate(c.text, 0);
      ADD_FAILURE() << c.text << " did not throw";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // The next evaluation starts on an empty stack.
  EXPECT_EQ(evaluator.evaluate("1 + 1", 0), 2);
}

// A provider that records its look-ups and answers a series from offset 1.
class RecordingProvider : public IfVariableProvider {
 public:
  const double* values() const override { return table.data(); }
  VariableRef lookup(const std::string& name, std::uint64_t first, std::uint64_t stride) override {
    calls.push_back(name + " " + std::to_string(first) + " " + std::to_string(stride));
    if (name == "bad") throw std::out_of_range("Index out of range");
    table.resize(64, 0.0);  // the array moves
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<double>(i);
    return {1, name != "single"};
  }
  std::vector<double> table{0.0};
  std::vector<std::string> calls;
};

TEST(ExpressionEvaluation, ChannelsAreReadThroughTheProvider) {
  const struct {
    const char* text;
    const char* call;  // name, first, stride
    double expected;   // at position 5
  } cases[] = {
      {"'ch'", "ch 0 1", 6},           // a series: the position is added
      {"'single'", "single 0 1", 1},   // not a series
      {"'ch'[4]", "ch 4 0", 1},        // one index: never the position
      {"'ch'[2:3]", "ch 2 0", 1},      // consecutive ends: no position
      {"'ch'[2:9]", "ch 2 1", 6},      //
      {"'ch'[0:10:2]", "ch 0 2", 6},   // (10 - 0) / 2 is not 1
      {"'ch'[0:2:2]", "ch 0 2", 1},    // (2 - 0) / 2 is 1
      {"'ch'[0:10:0]", "ch 0 0", 6},   // a zero stride
      {"'bad' + 1", "bad 0 1", kNaN},  // a provider exception fails the operand
  };
  for (const auto& c : cases) {
    RecordingProvider provider;
    Evaluator evaluator(FunctionRegistry::instance());
    evaluator.attach(&provider);
    expectValue(evaluator.evaluate(c.text, 5), c.expected, c.text);
    EXPECT_EQ(provider.calls, std::vector<std::string>{c.call}) << c.text;
  }
}

}  // namespace
