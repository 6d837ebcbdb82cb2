// The tables of the expression language's names, filled once.
#include "math_expr/FunctionRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace math_expr {
namespace {

// Holds the names an expression may use, in sorted tables that the constructor fills and const
// methods then search. The evaluator usually asks a has method first and fetches the value or
// function pointer afterwards; fixed-arity functions are fetched directly, and a missing one
// throws. Tables searched without regard to case are searched with a folded key, so their entries
// must be written in lower case. The functions are plain pointers without state, and their results
// depend on the arguments alone, except for noise.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The number of samples times their spacing: 10 samples at an interval of 0.5 give 5. An unknown
// interval gives NaN even for a count of 0.
double sampleTime(const MeasurementInfo& m) { return static_cast<double>(m.sampleCount) * m.sampleInterval; }

// The time since the start while the measurement runs; 0 outside it.
double measurementTime(const MeasurementInfo& m) {
  const double t = sampleTime(m);
  const double d = t - m.startTime;
  // A stop time that is NaN or earlier than the start means there is no stop yet. With a sample
  // time of 5 and a start of 2, a stop of 1 gives 3, while a stop of 4 gives 0.
  const bool running = std::isnan(m.stopTime) || m.startTime > m.stopTime || m.stopTime > t;
  // If the start or the sample time is NaN, d is NaN, the comparison is false and the result is 0,
  // not NaN.
  return d > 0 && running ? d : 0.0;
}

// A random number in [-x, x]: the C generator, never seeded here.
double noise(double x) { return (2.0 * std::rand() / 32767.0 - 1.0) * x; }

// The entry of `key` (the name, folded or as written); a missing one is
// reported with the name as the caller wrote it.
template <typename Table>
auto findIn(const Table& table, std::string_view key, std::string_view name, const char* prefix) {
  const auto it = table.find(key);
  // The message uses the caller's spelling, so a failed look-up of "Foo" reports "Foo" although
  // "foo" was searched.
  if (it == table.end()) throw std::runtime_error(prefix + std::string(name));
  return it->second;
}

// A table from entries with distinct names, sorted here once: the map then
// takes them as they are instead of sorting them itself.
template <typename Map>
Map sortedTable(std::initializer_list<std::pair<const char*, typename Map::mapped_type>> entries) {
  // Copies the entries because an initializer list is read-only and cannot be sorted in place; the
  // names become std::string here.
  std::vector<std::pair<std::string, typename Map::mapped_type>> sorted(entries.begin(), entries.end());
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The ordered_unique_range tag makes the map trust the order without checking it. A name listed
  // twice in one table would break that precondition, and so would a sort order other than the
  // map's own.
  return Map(boost::container::ordered_unique_range, sorted.begin(), sorted.end());
}

}  // namespace

std::string foldAsciiLower(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    // Bytes of multi-byte UTF-8 characters lie above the ASCII range, so they pass unchanged and
    // the text stays valid.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

const FunctionRegistry& FunctionRegistry::instance() {
  // The language guarantees that a local static is initialized once, even when several threads
  // make the first call together.
  static const FunctionRegistry registry;
  return registry;
}

FunctionRegistry::FunctionRegistry() {
  // The parser reads "nan" as a name and not as a number, so this entry is what gives the word its
  // value.
  constants_ = sortedTable<Table<double>>(
      {{"pi", 3.141592653589793}, {"e", 2.718281828459045}, {"nan", kNotANumber}, {"dim", 0.0}});
  // Looked up as written, without folding, so the spelling here is the only one that matches. The
  // lambdas capture nothing and therefore convert to the plain pointer type of the table.
  variables_ = sortedTable<Table<Variable>>(
      {{"time", &sampleTime},
       {"mtime", &measurementTime},
       {"sr", [](const MeasurementInfo& m) { return m.sampleRate; }},
       {"scnt", [](const MeasurementInfo& m) { return static_cast<double>(m.sampleCount); }}});
  // The standard functions are wrapped in lambdas because many are overloaded and their address
  // would be ambiguous. Note that ln is the natural logarithm and log the one to base 10: log(100)
  // is 2. Arguments outside a function's domain, as in sqrt(-1), give NaN.
  unary_ = sortedTable<Table<Unary>>({
      {"abs", [](double x) { return std::fabs(x); }},
      {"isnan", [](double x) { return std::isnan(x) ? 1.0 : 0.0; }},
      {"exp", [](double x) { return std::exp(x); }},
      {"exp2", [](double x) { return std::exp2(x); }},
      {"sqrt", [](double x) { return std::sqrt(x); }},
      {"cbrt", [](double x) { return std::cbrt(x); }},
      {"ln", [](double x) { return std::log(x); }},
      {"log", [](double x) { return std::log10(x); }},
      {"sin", [](double x) { return std::sin(x); }},
      {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},
      {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},
      {"atan", [](double x) { return std::atan(x); }},
      {"sinh", [](double x) { return std::sinh(x); }},
      {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }},
      {"asinh", [](double x) { return std::asinh(x); }},
      {"acosh", [](double x) { return std::acosh(x); }},
      {"atanh", [](double x) { return std::atanh(x); }},
      {"floor", [](double x) { return std::floor(x); }},
      {"ceil", [](double x) { return std::ceil(x); }},
      {"trunc", [](double x) { return std::trunc(x); }},
      {"round", [](double x) { return std::round(x); }},
      {"noise", &noise},
  });
  // The result of mod takes the sign of the first argument: mod(-5, 3) is -2, not 1.
  binary_ = sortedTable<Table<Binary>>({{"mod", [](double a, double b) { return std::fmod(a, b); }},
                                        {"pow", [](double a, double b) { return std::pow(a, b); }},
                                        {"hypot", [](double a, double b) { return std::hypot(a, b); }},
                                        {"atan2", [](double a, double b) { return std::atan2(a, b); }}});
  // These take one or more arguments, folded pairwise by the evaluator. fmin and fmax skip a NaN
  // when the other value is a number, so max(nan, 2) is 2, while sum and prod pass the NaN on.
  accumulation_ = sortedTable<Table<Binary>>({{"min", [](double a, double b) { return std::fmin(a, b); }},
                                              {"max", [](double a, double b) { return std::fmax(a, b); }},
                                              {"sum", [](double a, double b) { return a + b; }},
                                              {"prod", [](double a, double b) { return a * b; }}});
  // The weight t is not limited to 0 to 1: lerp(10, 20, 0.25) is 12.5 and lerp(10, 20, 1.5) is 25.
  ternary_ = sortedTable<Table<Ternary>>({{"lerp", [](double a, double b, double t) { return a + (b - a) * t; }}});
  const struct {
    const char* name;
    std::initializer_list<unsigned> arities;
  } stateful[] = {
      {"ecnt", {1, 2, 3}},  {"hold", {2, 3, 4}},        {"adsr", {5}},         {"lowpass", {2, 3}},
      {"highpass", {2, 3}}, {"combfeedback", {3}},      {"chirp", {3}},        {"sinwave", {1, 2}},
      {"coswave", {1, 2}},  {"sawwave", {1, 2}},        {"triwave", {1, 2}},   {"pulsewave", {2, 3}},
      {"integrate", {1}},   {"measdiff", {3}},          {"stopwatch", {2, 3}}, {"rmin", {1, 2}},
      {"rmax", {1, 2}},     {"rrms", {1, 2}},           {"racrms", {1, 2}},    {"ravg", {1, 2}},
      {"rp2p", {1, 2}},     {"rsum", {1, 2}},           {"edge", {2}},         {"dutycycle", {1, 2}},
      {"period", {1, 2}},   {"experimentaldelay", {2}}, {"delay", {2, 3}},
  };
  // Stores one entry per pair of name and count, so hold yields three. isStateful relies on each
  // count being at least 1.
  for (const auto& entry : stateful) {
    for (const unsigned arity : entry.arities) stateful_.emplace(entry.name, arity);
  }
}

bool FunctionRegistry::hasConstant(std::string_view name) const { return constants_.contains(foldAsciiLower(name)); }

// The evaluator asks this before anything else about a call, so a name in this table would hide
// the same name in the stateful and fixed-arity tables.
bool FunctionRegistry::hasAccumulation(std::string_view name) const {
  return accumulation_.contains(foldAsciiLower(name));
}

// Compares without folding: "time" is found and "Time" is not.
bool FunctionRegistry::hasVariable(std::string_view name) const { return variables_.find(name) != variables_.end(); }

bool FunctionRegistry::hasMeasurementConstant(std::string_view name) const {
  return measurementConstants_.find(name) != measurementConstants_.end();
}

bool FunctionRegistry::isStateful(std::string_view name) const {
  std::pair<std::string, unsigned> key{foldAsciiLower(name), 0u};
  // Pairs are ordered by name and then by number, so a key with 0 lands just before the first
  // entry of its name: "delay" with 0 finds "delay" with 2. An absent name lands on some later
  // name or the end, hence the comparison below.
  const auto it = stateful_.lower_bound(key);
  return it != stateful_.end() && it->first == key.first;
}

double FunctionRegistry::getConstant(std::string_view name) const {
  return findIn(constants_, foldAsciiLower(name), name, "Unknown constant ");
}

double FunctionRegistry::getMeasurementConstant(std::string_view name) const {
  // The key and the reported name are the same here, because these names are not folded.
  return findIn(measurementConstants_, name, name, "Unknown measurement constant ");
}

FunctionRegistry::Variable FunctionRegistry::getVariable(std::string_view name) const {
  return findIn(variables_, name, name, "Unknown variable ");
}

// The table is chosen by the number of arguments, so a known name may still be missing: sin with
// two arguments is searched by getBinary and reported as an unknown binary function.
FunctionRegistry::Unary FunctionRegistry::getUnary(std::string_view name) const {
  return findIn(unary_, foldAsciiLower(name), name, "Unknown unary function ");
}

FunctionRegistry::Binary FunctionRegistry::getBinary(std::string_view name) const {
  return findIn(binary_, foldAsciiLower(name), name, "Unknown binary function ");
}

FunctionRegistry::Ternary FunctionRegistry::getTernary(std::string_view name) const {
  return findIn(ternary_, foldAsciiLower(name), name, "Unknown ternary function ");
}

// Returns the step that joins two values; the loop over the arguments belongs to the caller.
FunctionRegistry::Binary FunctionRegistry::getAccumulation(std::string_view name) const {
  return findIn(accumulation_, foldAsciiLower(name), name, "Unknown accumulation function ");
}

}  // namespace math_expr
