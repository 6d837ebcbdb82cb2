// How generator parameters cross as text: keys compare without regard to
// letter case, whole numbers are decimal, real numbers are printed with 17
// significant digits.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace acq_sim {

// A parameter value that cannot be read as the number its key needs.
class ParameterConversionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

bool keyEquals(std::string_view left, std::string_view right);

// Decimal with an optional leading sign and nothing else; out of range or
// unreadable text throws ParameterConversionError.
std::int64_t parseWhole(std::string_view text);
std::int32_t parseInt32(std::string_view text);
std::uint32_t parseUInt32(std::string_view text);
// Decimal floating-point text, nan and inf included.
double parseReal(std::string_view text);

std::string formatWhole(std::int64_t value);
// "%.*g" at precision 17: 0.8 prints as 0.80000000000000004.
std::string formatReal(double value);

}  // namespace acq_sim
