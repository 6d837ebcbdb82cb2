// The walk of the syntax tree on a stack of doubles: every operand that
// succeeds leaves exactly one more value, every binary operator takes two
// and leaves one.
#include "math_expr/Evaluator.h"

#include <cmath>
#include <exception>
#include <limits>

#include "math_expr/FunctionRegistry.h"
#include "math_expr/Parser.h"
#include "math_expr/Utf8.h"

namespace math_expr {
namespace {

// Computes the value of an expression text by parsing it and walking the tree depth first, with
// intermediate values on one shared stack. A walking method returns true with one value pushed, or
// false, and a false travels straight up until evaluate turns it into NaN. After a failure or an
// exception the stack may hold leftovers, which is why evaluate clears it first. Names in the tree
// are turned back into UTF-8 before the registry or the variable provider is asked for them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN compares unequal to everything, so it counts as true.
bool isTrue(double value) { return value != 0.0; }

// The language has no boolean type, so comparisons and logic yield exactly 1.0 or 0.0. The
// if-expression depends on this, because it tests its condition against exactly 1.
double truth(bool value) { return value ? 1.0 : 0.0; }

// Comparisons follow the rules for NaN: with a NaN on either side only != gives 1, the other five
// give 0.
double apply(Optoken op, double l, double r) {
  switch (op) {
    case op_plus:
      return l + r;
    case op_minus:
      return l - r;
    case op_times:
      return l * r;
    case op_divide:
      return l / r;
    case op_equal:
      return truth(l == r);
    case op_not_equal:
      return truth(l != r);
    case op_less:
      return truth(l < r);
    case op_less_equal:
      return truth(l <= r);
    case op_greater:
      return truth(l > r);
    case op_greater_equal:
      return truth(l >= r);
    case op_and:
      return truth(isTrue(l) && isTrue(r));
    case op_or:
      return truth(isTrue(l) || isTrue(r));
    case op_positive:
    case op_negative:
    case op_not:
      break;
  }
  return kNaN;  // a prefix operator never stands between two operands
}

}  // namespace

// Only the final value is tested for being finite, so infinities and NaN may occur on the way. 1/0
// gives NaN, but 1/(1/0) divides by infinity and gives 0.
double Evaluator::evaluate(std::string_view text, std::uint64_t position) {
  stack_.clear();
  position_ = position;
  const ParseResult parsed = parse(text);
  if (!parsed.ok || !evaluateExpression(parsed.formula.expression) || stack_.empty()) return kNaN;
  const double value = stack_.back();
  return std::isfinite(value) ? value : kNaN;
}

// The stack must not be empty. Callers keep to this by popping only after the matching evaluation
// returned true.
double Evaluator::pop() {
  const double value = stack_.back();
  stack_.pop_back();
  return value;
}

bool Evaluator::evaluateOperand(const ast::Operand& operand) {
  switch (operand.which()) {
    case ast::kNil:
      // An empty operand counts as a success with the value NaN, which keeps the rule of one
      // pushed value.
      stack_.push_back(kNaN);
      return true;
    case ast::kNumber:
      stack_.push_back(boost::get<double>(operand));
      return true;
    case ast::kChannelName:
      return evaluateChannel(boost::get<ast::ChannelName>(operand));
    case ast::kSymbol:
      return evaluateSymbol(boost::get<ast::Symbol>(operand));
    case ast::kMeasurementHeader:
      return evaluateMeasurementHeader(boost::get<ast::MeasurementHeader>(operand));
    case ast::kVectorConstant: {
      const std::vector<double>& values = boost::get<ast::VectorConstant>(operand).values;
      // A single value holds at every position. A longer list is indexed by the position: [4, 5,
      // 6] gives 5 at position 1 and fails at position 3.
      if (values.size() == 1) {
        stack_.push_back(values.front());
        return true;
      }
      if (position_ >= values.size()) return false;
      stack_.push_back(values[position_]);
      return true;
    }
    case ast::kUnary:
      return evaluateUnary(boost::get<ast::Unary>(operand));
    case ast::kFunctionCall:
      return evaluateFunctionCall(boost::get<ast::FunctionCall>(operand));
    case ast::kIfExpression: {
      const auto& branch = boost::get<ast::IfExpression>(operand);
      if (!evaluateExpression(branch.condition)) return false;
      // Only exactly 1 takes the first branch; the other is never evaluated.
      return evaluateExpression(pop() == 1.0 ? branch.ifTrue : branch.ifFalse);
    }
    case ast::kExpression:
      return evaluateExpression(boost::get<ast::Expression>(operand));
    default:
      return false;
  }
}

// Precedence is already settled by the nesting of the tree, so the operations here are simply
// applied in order. 8 - 3 - 2 becomes 5 - 2 = 3, and 3 > 2 > 1 becomes 1 > 1 = 0.
bool Evaluator::evaluateExpression(const ast::Expression& expression) {
  if (!evaluateOperand(expression.first)) return false;
  // No short cut: both sides of and and or are always evaluated.
  for (const ast::Operation& operation : expression.rest) {
    // A failing right side fails the whole expression, even after an "or" whose left side is
    // already true.
    if (!evaluateOperand(operation.operand)) return false;
    const double r = pop();
    const double l = pop();
    stack_.push_back(apply(operation.op, l, r));
  }
  return true;
}

bool Evaluator::evaluateUnary(const ast::Unary& unary) {
  if (!evaluateOperand(unary.operand)) return false;
  const double value = pop();
  switch (unary.op) {
    case op_negative:
      stack_.push_back(value * -1.0);
      break;
    case op_not:
      // Agrees with isTrue: NaN counts as true, so its negation is 0.
      stack_.push_back(truth(value == 0.0));
      break;
    default:
      stack_.push_back(value);
      break;
  }
  return true;
}

bool Evaluator::evaluateFunctionCall(const ast::FunctionCall& call) {
  const std::string name = encodeUtf8(call.name.name);
  if (registry_.hasAccumulation(name)) {
    // A fold has no start value of its own, so a call without arguments fails. With one argument
    // the value is returned unchanged.
    if (call.args.empty()) return false;
    const FunctionRegistry::Binary fold = registry_.getAccumulation(name);
    auto arg = call.args.begin();
    if (!evaluateExpression(*arg)) return false;
    double value = pop();
    // Folds from left to right, holding at most one finished argument outside the stack: min(3, 1,
    // 2) goes from 3 to 1 and stays at 1.
    for (++arg; arg != call.args.end(); ++arg) {
      if (!evaluateExpression(*arg)) return false;
      value = fold(value, pop());
    }
    stack_.push_back(value);
    return true;
  }
  // Reserved names of functions with state: this evaluator computes none.
  if (registry_.isStateful(name)) return false;
  // Reached only by names that are neither accumulations nor stateful, so a stateful name gives
  // NaN here instead of an unknown function exception.
  return callFixedArity(name, call);
}

bool Evaluator::callFixedArity(const std::string& name, const ast::FunctionCall& call) {
  // Arguments are evaluated before the name is looked up. If one fails, the result is NaN and an
  // unknown function name is not reported.
  for (const ast::Expression& arg : call.args) {
    if (!evaluateExpression(arg)) return false;
  }
  switch (call.args.size()) {
    case 1: {
      const FunctionRegistry::Unary f = registry_.getUnary(name);
      const double a = pop();
      stack_.push_back(f(a));
      return true;
    }
    case 2: {
      const FunctionRegistry::Binary f = registry_.getBinary(name);
      // The last argument lies on top, so values come off in reverse. For pow(2, 3) the 3 is
      // popped into b first, then the 2 into a, giving 8.
      const double b = pop();
      const double a = pop();
      stack_.push_back(f(a, b));
      return true;
    }
    case 3: {
      const FunctionRegistry::Ternary f = registry_.getTernary(name);
      const double c = pop();
      const double b = pop();
      const double a = pop();
      stack_.push_back(f(a, b, c));
      return true;
    }
    default:
      // No table serves zero or more than three arguments, so such a call fails without an
      // exception, whatever its name.
      return false;
  }
}

// The index picks the first entry, the stride and whether the position is added. [5] names one
// entry, [2:3] also covers just one, and [2:6] is a range with stride 1 that follows the position.
// A third number is the stride; further numbers are ignored.
bool Evaluator::evaluateChannel(const ast::ChannelName& channel) {
  if (provider_ == nullptr) return false;
  const std::vector<std::uint64_t>& index = channel.index;
  std::uint64_t first = 0;
  std::uint64_t stride = 1;
  bool addPosition = true;
  if (index.size() == 1) {
    first = index[0];
    stride = 0;
    addPosition = false;
  } else if (index.size() == 2) {
    first = index[0];
    stride = index[1] > index[0] + 1 ? 1 : 0;
    addPosition = index[1] - index[0] != 1;
  } else if (index.size() >= 3) {
    first = index[0];
    stride = index[2];
    // The test for zero comes first because it guards the division. For [0:10:10] the quotient is
    // 1, a single entry, so the position is not added.
    addPosition = stride == 0 || (index[1] - index[0]) / stride != 1;
  }
  try {
    const VariableRef ref = provider_->lookup(encodeUtf8(channel.name), first, stride);
    // The position matters only when the provider reports a series; a single value is read at its
    // own offset everywhere.
    const std::uint64_t offset = ref.offset + (ref.isSeries && addPosition ? position_ : 0);
    // The look-up may have moved the array.
    stack_.push_back(provider_->values()[offset]);
  } catch (const std::exception&) {
    // A name or index the provider refuses by throwing becomes an ordinary failure, so the
    // expression gives NaN.
    return false;
  }
  return true;
}

bool Evaluator::evaluateSymbol(const ast::Symbol& symbol) {
  const std::string name = encodeUtf8(symbol.name);
  // Constants are tried before variables and ignore ASCII case, while variables must match
  // exactly: PI is found, TIME is not. A name in neither table fails without throwing.
  if (registry_.hasConstant(name)) {
    stack_.push_back(registry_.getConstant(name));
    return true;
  }
  if (registry_.hasVariable(name)) {
    // No measurement stands behind this evaluation, so its data is entered as unknown with a count
    // of 0. As a result time and sr give NaN, while scnt and mtime give 0.
    const MeasurementInfo unknown{kNaN, kNaN, 0, kNaN, kNaN};
    stack_.push_back(registry_.getVariable(name)(unknown));
    return true;
  }
  return false;
}

bool Evaluator::evaluateMeasurementHeader(const ast::MeasurementHeader& header) {
  const std::string name = encodeUtf8(header.name);
  // Asked first because the getter throws for a missing name, whereas here a missing name should
  // only fail the operand.
  if (!registry_.hasMeasurementConstant(name)) return false;
  stack_.push_back(registry_.getMeasurementConstant(name));
  return true;
}

}  // namespace math_expr
