// Text patterns for the tests' checks of log lines and version texts: a
// small subset of regular expressions, so that test units need not compile
// <regex> (seconds per unit under the sanitizers).
//
// A pattern is a sequence of atoms, each optionally followed by a quantifier:
//   atoms        any other character (itself), '.', \d \D \s \S \w \W,
//                \<char> (the character itself), [set] and [^set] with
//                ranges ("a-z") and the class escapes inside
//   quantifiers  * + ? {n} {n,} {n,m}   (greedy, with backtracking)
//   anchors      '^' at the start and '$' at the end (for searches)
// Groups and alternatives are not supported; a malformed pattern throws
// std::invalid_argument.
#pragma once

#include <string_view>

namespace korva_test {

// True when the whole text matches the pattern.
bool fullMatch(std::string_view text, std::string_view pattern);

// True when some part of the text matches the pattern (or the part the
// anchors fix).
bool searchMatch(std::string_view text, std::string_view pattern);

}  // namespace korva_test
