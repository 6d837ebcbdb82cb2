// The formula text of a unit definition. Numbers are written with
// std::to_chars: hosts may set another C locale, the text keeps its point.
#include "UnitDefinition.h"

#include <charconv>
#include <string_view>

namespace {

constexpr std::size_t kTextLimit = 1023;
constexpr std::array<std::string_view, 9> kBaseNames = {"rad", "ster", "m", "kg", "s", "A", "K", "mol", "cd"};

std::string cut(std::string text) {
  if (text.size() > kTextLimit) {
    text.resize(kTextLimit);
  }
  return text;
}

// The "%f" form: six decimals.
std::string fixedSix(double value) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string product(const UnitDefinition::Exponents& exponents) {
  std::string text;
  for (std::size_t i = 0; i < exponents.size(); ++i) {
    if (exponents[i] == 0) {
      continue;
    }
    if (!text.empty()) {
      text += '*';
    }
    text += kBaseNames[i];
    if (exponents[i] != 1) {
      text += std::to_string(exponents[i]);
    }
  }
  return cut(std::move(text));
}

std::string unitText(std::int32_t kind, const std::string& p) {
  switch (kind) {
    case 0:
      return "(" + p + ")";
    case 1:
      return "(" + p + ")/(" + p + ")";
    case 3:
      return "log10((" + p + ")/(" + p + "))";
    case 6:
      return "1/(log10((" + p + ")/(" + p + ")))";
    case 4:
      return "No Unit";
    case 7:
      return "Invalid";
    case 2:
    case 5:
      return "TODO";
    default:
      return {};
  }
}

}  // namespace

UnitDefinition::UnitDefinition(std::int32_t kindIn, const Exponents& exponentsIn, double scaleIn, double offsetIn)
    : kind(kindIn), exponents(exponentsIn), scale(scaleIn), offset(offsetIn) {
  const std::string unit = cut(unitText(kind, product(exponents)));
  if (kind == 4 || kind == 7) {
    formula = unit;
    return;
  }
  // A NaN is neither 0 nor 1, so it is written.
  const bool hasOffset = !(offset == 0.0);
  const bool hasScale = !(scale == 1.0);
  if (hasOffset && hasScale) {
    formula = cut(fixedSix(scale) + " * (" + unit + " + " + fixedSix(offset) + ")");
  } else if (hasOffset) {
    formula = cut(unit + " + " + fixedSix(offset));
  } else if (hasScale) {
    formula = cut(fixedSix(scale) + " * " + unit);
  } else {
    formula = unit;
  }
}
