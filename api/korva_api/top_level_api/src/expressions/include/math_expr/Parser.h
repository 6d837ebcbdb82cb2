// The front half of the expression language: one expression text (UTF-8)
// into its syntax tree.
#pragma once

#include <cstddef>
#include <string_view>

#include "math_expr/Ast.h"

namespace math_expr {

// The limits of what the parser takes: a description or an EEPROM-merged
// text could otherwise nest deep enough to overflow the stack. Groups,
// prefix operators, calls and if-expressions each count one level.
inline constexpr std::size_t kMaxExpressionBytes = 4096;
inline constexpr unsigned kMaxNestingDepth = 64;

struct ParseResult {
  bool ok = false;
  ast::Formula formula;  // meaningful only when ok
};

// Parses the whole text. A syntax error, text that is not valid UTF-8, a
// text longer than kMaxExpressionBytes or nesting deeper than
// kMaxNestingDepth give a result that is not ok; nothing is thrown for
// them. Keeps no state between calls.
ParseResult parse(std::string_view text);

}  // namespace math_expr
