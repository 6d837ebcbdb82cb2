// The syntax tree of one expression of the description expression language:
// what math_expr::parse builds and the evaluator walks. The tree owns its
// nodes; copying it copies every node.
#pragma once

#include <boost/fusion/include/adapt_struct.hpp>
#include <boost/variant/get.hpp>
#include <boost/variant/recursive_variant.hpp>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace math_expr {

// The operator codes; the values are fixed.
enum Optoken : std::uint32_t {
  op_plus = 0,
  op_minus = 1,
  op_times = 2,
  op_divide = 3,
  op_positive = 4,
  op_negative = 5,
  op_not = 6,
  op_equal = 7,
  op_not_equal = 8,
  op_less = 9,
  op_less_equal = 10,
  op_greater = 11,
  op_greater_equal = 12,
  op_and = 13,
  op_or = 14,
};

namespace ast {

// Names are kept as code points, as the text wrote them.
using Name = std::u32string;

struct Nil {};

struct ChannelName {
  Name name;
  std::vector<std::uint64_t> index;  // empty when the text gives none
};

struct Symbol {
  Name name;
};

struct MeasurementHeader {
  Name name;
};

struct VectorConstant {
  std::vector<double> values;  // never empty
};

struct Identifier {
  Name name;
};

struct Unary;
struct FunctionCall;
struct IfExpression;
struct Expression;

// The tag (which()) follows the order of the alternatives: 0 Nil, 1 number,
// 2 ChannelName, 3 Symbol, 4 MeasurementHeader, 5 VectorConstant, 6 Unary,
// 7 FunctionCall, 8 IfExpression, 9 nested Expression.
using Operand = boost::variant<Nil, double, ChannelName, Symbol, MeasurementHeader, VectorConstant,
                               boost::recursive_wrapper<Unary>, boost::recursive_wrapper<FunctionCall>,
                               boost::recursive_wrapper<IfExpression>, boost::recursive_wrapper<Expression>>;

enum OperandKind : int {
  kNil = 0,
  kNumber = 1,
  kChannelName = 2,
  kSymbol = 3,
  kMeasurementHeader = 4,
  kVectorConstant = 5,
  kUnary = 6,
  kFunctionCall = 7,
  kIfExpression = 8,
  kExpression = 9,
};

struct Unary {
  Optoken op = op_positive;
  Operand operand;
};

struct Operation {
  Optoken op = op_plus;
  Operand operand;
};

// first op1 operand1 op2 operand2 ..., applied from left to right.
struct Expression {
  Operand first;
  std::list<Operation> rest;
};

struct FunctionCall {
  Identifier name;
  std::list<Expression> args;
};

struct IfExpression {
  Expression condition;
  Expression ifTrue;
  Expression ifFalse;
};

struct Formula {
  Expression expression;
};

}  // namespace ast
}  // namespace math_expr

// The nodes the grammar fills by attribute; the one-member nodes and the
// call are filled by its semantic actions.
BOOST_FUSION_ADAPT_STRUCT(math_expr::ast::ChannelName, name, index)
BOOST_FUSION_ADAPT_STRUCT(math_expr::ast::Unary, op, operand)
BOOST_FUSION_ADAPT_STRUCT(math_expr::ast::Operation, op, operand)
BOOST_FUSION_ADAPT_STRUCT(math_expr::ast::Expression, first, rest)
BOOST_FUSION_ADAPT_STRUCT(math_expr::ast::IfExpression, condition, ifTrue, ifFalse)
