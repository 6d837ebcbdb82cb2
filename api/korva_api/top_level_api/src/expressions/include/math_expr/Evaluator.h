// The back half of the expression language: the value of an expression text
// at one evaluation position, over the registry's names and the channel
// values of a variable provider.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "math_expr/Ast.h"

namespace math_expr {

class FunctionRegistry;

// Where a channel operand's value lies in the provider's array.
struct VariableRef {
  std::uint64_t offset = 0;
  bool isSeries = false;  // consecutive positions read consecutive entries
};

// The source of the values that channel operands ('name') read.
class IfVariableProvider {
 public:
  virtual ~IfVariableProvider() = default;
  // The provider's contiguous array of values.
  virtual const double* values() const = 0;
  // The entry of a channel name; may throw, and may add entries, so the
  // array may move.
  virtual VariableRef lookup(const std::string& name, std::uint64_t first, std::uint64_t stride) = 0;
};

class Evaluator {
 public:
  explicit Evaluator(const FunctionRegistry& registry) : registry_(registry) {}

  void attach(IfVariableProvider* provider) { provider_ = provider; }

  // The value of the text at the position; NaN when the text does not
  // parse, an operand fails or the value is not finite. A call of an
  // unknown function with one to three arguments throws std::runtime_error
  // ("Unknown unary function <name>" and its binary and ternary twins).
  double evaluate(std::string_view text, std::uint64_t position);

 private:
  bool evaluateOperand(const ast::Operand& operand);
  bool evaluateExpression(const ast::Expression& expression);
  bool evaluateUnary(const ast::Unary& unary);
  bool evaluateFunctionCall(const ast::FunctionCall& call);
  bool callFixedArity(const std::string& name, const ast::FunctionCall& call);
  bool evaluateChannel(const ast::ChannelName& channel);
  bool evaluateSymbol(const ast::Symbol& symbol);
  bool evaluateMeasurementHeader(const ast::MeasurementHeader& header);
  double pop();

  const FunctionRegistry& registry_;
  IfVariableProvider* provider_ = nullptr;
  std::vector<double> stack_;
  std::uint64_t position_ = 0;
};

}  // namespace math_expr
