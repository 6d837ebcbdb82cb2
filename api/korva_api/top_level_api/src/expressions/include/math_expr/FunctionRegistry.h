// The vocabulary of the expression language: the named constants, variables
// and functions an expression may use. One registry in the process, built on
// first use and only read afterwards, so evaluators on any thread share it.
#pragma once

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace math_expr {

// What a variable is computed from.
struct MeasurementInfo {
  double sampleRate;
  double sampleInterval;
  std::uint64_t sampleCount;
  double startTime;
  double stopTime;
};

class FunctionRegistry {
 public:
  using Variable = double (*)(const MeasurementInfo&);
  using Unary = double (*)(double);
  using Binary = double (*)(double, double);
  using Ternary = double (*)(double, double, double);

  // The process-wide registry, built on the first call.
  static const FunctionRegistry& instance();

  // Constant and function names are compared folded to lower case (ASCII
  // letters only, whatever the locale); variables and measurement constants
  // match as written.
  bool hasConstant(std::string_view name) const;
  bool hasAccumulation(std::string_view name) const;
  bool hasVariable(std::string_view name) const;
  bool hasMeasurementConstant(std::string_view name) const;
  // Whether the name is reserved for a function that keeps state between
  // samples, whatever its number of arguments.
  bool isStateful(std::string_view name) const;

  // Each throws std::runtime_error "Unknown <table> <name as passed>" for a
  // name the table lacks.
  double getConstant(std::string_view name) const;
  double getMeasurementConstant(std::string_view name) const;
  Variable getVariable(std::string_view name) const;
  Unary getUnary(std::string_view name) const;
  Binary getBinary(std::string_view name) const;
  Ternary getTernary(std::string_view name) const;
  Binary getAccumulation(std::string_view name) const;

 private:
  FunctionRegistry();

  template <typename T>
  using Table = boost::container::flat_map<std::string, T, std::less<>>;

  Table<double> constants_;
  Table<double> measurementConstants_;  // nothing in the system adds entries
  Table<Variable> variables_;
  Table<Unary> unary_;
  Table<Binary> binary_;
  Table<Binary> accumulation_;
  Table<Ternary> ternary_;
  // The stateful names with their numbers of arguments. This evaluator
  // refuses every call of them, so only the names are kept.
  boost::container::flat_set<std::pair<std::string, unsigned>> stateful_;
};

// The name with the ASCII letters A to Z made lower case; other bytes stay.
std::string foldAsciiLower(std::string_view name);

}  // namespace math_expr
