// The physical unit of a TEDS template value: a unit kind, the exponents of
// the SI base units with radian and steradian, a scale and an offset, and
// the readable formula text made from them when the definition is made.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct UnitDefinition {
  // Exponent order: radian, steradian, metre, kilogram, second, ampere,
  // kelvin, mole, candela.
  using Exponents = std::array<std::int32_t, 9>;

  UnitDefinition() = default;
  UnitDefinition(std::int32_t kind, const Exponents& exponents, double scale, double offset);

  // Kind 0 "(product)"; 1 "(p)/(p)"; 3 "log10((p)/(p))"; 6
  // "1/(log10((p)/(p)))"; 4 "No Unit"; 7 "Invalid"; 2 and 5 "TODO"; others
  // empty. Scale and offset are applied around it except for kinds 4 and 7.
  std::string formula;
  std::int32_t kind = 0;
  Exponents exponents{};
  double scale = 1.0;
  double offset = 0.0;
};
