// The item of a value with its unit, for messages with values and argument
// lists alike: " VALUEUNIT vu = {Val = %f; Unit = 0x%08.8X}, " — the value
// widened to double with six decimals, the unit code in eight upper-case
// hexadecimal digits, and, unlike every other item, a blank after the comma.
#pragma once
#include <ValueUnit.h>

#include "TraceArguments.h"

namespace korva_trace {

template <Decl D>
struct TraceValueUnit {
  using Held = VALUEUNIT;
  static Held hold(const VALUEUNIT& value) noexcept { return value; }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendFormat("{Val = %f; Unit = 0x%.8X}, ", static_cast<double>(v.Val), static_cast<unsigned>(v.Unit));
  }
};

}  // namespace korva_trace
