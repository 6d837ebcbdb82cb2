// The checker's variables: the board settings an expression names, loaded
// once per context, and names outside them entered as NaN on first use.
#include "AvailabilityChecker.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

#include "math_expr/Evaluator.h"
#include "math_expr/FunctionRegistry.h"

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// The whole text as a number, whatever the host's locale: an optional sign,
// digits with a point and an exponent, or the words for infinity and NaN;
// anything else (white space and units included) gives NaN.
double wholeNumber(std::string_view text) {
  // from_chars takes a minus sign only.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  double value = kNoValue;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || at != end) return kNoValue;
  return value;
}

}  // namespace

class AvailabilityChecker::Impl : public math_expr::IfVariableProvider {
 public:
  explicit Impl(ItemReader reader) : reader_(std::move(reader)), evaluator_(math_expr::FunctionRegistry::instance()) {
    evaluator_.attach(this);
  }

  void setContext(const Prop::SettingMap& settings, int board) {
    values_.clear();
    indices_.clear();
    for (const auto& [name, setting] : settings) {
      std::string target = "BoardID" + std::to_string(board) + "/" + setting.Type;
      if (!setting.Path.empty()) target += "/" + setting.Path;
      const std::string item = setting.Item + "[asUnit(" + setting.Unit + ")]";
      double value = kNoValue;
      try {
        std::string text;
        if (reader_(target, item, text) == 0) value = wholeNumber(text);
      } catch (const std::exception&) {
        value = kNoValue;  // a read that throws is a read that failed
      }
      indices_[name] = values_.size();
      values_.push_back(value);
    }
  }

  double evaluate(const std::string& expression) { return evaluator_.evaluate(expression, 0); }

  double getValue(std::string_view name) const {
    const auto found = indices_.find(name);
    return found == indices_.end() ? kNoValue : values_[found->second];
  }

  const double* values() const override { return values_.data(); }

  math_expr::VariableRef lookup(const std::string& name, std::uint64_t first, std::uint64_t /*stride*/) override {
    // A setting has one value: only index 0 names it.
    if (first != 0) throw std::out_of_range("Index out of range");
    const auto found = indices_.find(name);
    if (found != indices_.end()) return {found->second, false};
    // A name outside the settings reads NaN, and keeps its entry.
    const std::uint64_t index = values_.size();
    values_.push_back(kNoValue);
    indices_.emplace(name, index);
    return {index, false};
  }

 private:
  ItemReader reader_;
  math_expr::Evaluator evaluator_;
  std::map<std::string, std::uint64_t, std::less<>> indices_;
  std::vector<double> values_;
};

AvailabilityChecker::AvailabilityChecker(ItemReader reader) : impl_(std::make_unique<Impl>(std::move(reader))) {}

AvailabilityChecker::~AvailabilityChecker() = default;

void AvailabilityChecker::setContext(const Prop::SettingMap& settings, int board) {
  impl_->setContext(settings, board);
}

double AvailabilityChecker::evaluate(const std::string& expression) { return impl_->evaluate(expression); }

double AvailabilityChecker::getValue(std::string_view name) const { return impl_->getValue(name); }
