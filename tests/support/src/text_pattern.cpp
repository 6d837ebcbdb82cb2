// The pattern matcher of the tests: the pattern is compiled into atoms, each
// a character set with a repeat range, and matched by greedy backtracking.
#include "korva_test/text_pattern.h"

#include <bitset>
#include <cctype>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace korva_test {
namespace {

// Compiles the pattern anew on each call and then tries it by recursion. compile walks the pattern
// with one index that bracketSet, number and quantifier advance by reference, so each helper must
// leave it just past what it consumed. matchFrom works on the finished atoms and knows nothing of
// the syntax. A malformed pattern throws before the text is looked at, and no state outlives a
// call.
constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

struct Atom {
  // Indexed by the byte as unsigned char, since a plain char may be negative.
  std::bitset<256> accepts;
  // Both ends are inclusive. An atom without a quantifier keeps 1 and 1; kUnbounded as max leaves
  // no limit but the text itself.
  std::size_t min = 1;
  std::size_t max = 1;
};

struct Compiled {
  std::vector<Atom> atoms;
  // The two anchors matter to searchMatch alone; fullMatch fixes both ends anyway.
  bool anchoredStart = false;
  bool anchoredEnd = false;
};

[[noreturn]] void malformed(std::string_view pattern, const char* why) {
  throw std::invalid_argument("text pattern \"" + std::string(pattern) + "\": " + why);
}

// Builds the lower-case class and complements it for an upper-case letter: 'D' gives the 246 bytes
// that are not digits. Other letters would give an empty set, so callers ask isClassLetter first.
std::bitset<256> characterClass(char letter) {
  std::bitset<256> set;
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    switch (std::tolower(static_cast<unsigned char>(letter))) {
      case 'd':
        set[c] = std::isdigit(u) != 0;
        break;
      case 's':
        set[c] = std::isspace(u) != 0;
        break;
      case 'w':
        set[c] = std::isalnum(u) != 0 || c == '_';
        break;
    }
  }
  return std::isupper(static_cast<unsigned char>(letter)) ? ~set : set;
}

bool isClassLetter(char c) { return std::string_view("dDsSwW").find(c) != std::string_view::npos; }

std::bitset<256> single(char c) {
  std::bitset<256> set;
  set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Reads a bracket set starting after '['; `at` ends after the closing ']'.
std::bitset<256> bracketSet(std::string_view pattern, std::size_t& at) {
  std::bitset<256> set;
  const bool negated = at < pattern.size() && pattern[at] == '^';
  if (negated) ++at;
  bool first = true;
  // A ']' right after "[" or "[^" is a member, so "[]a]" accepts ']' and 'a'.
  while (at < pattern.size() && (pattern[at] != ']' || first)) {
    first = false;
    char low = pattern[at++];
    if (low == '\\') {
      if (at >= pattern.size()) malformed(pattern, "escape at the end");
      const char escaped = pattern[at++];
      if (isClassLetter(escaped)) {
        set |= characterClass(escaped);
        continue;
      }
      low = escaped;
    }
    char high = low;
    // A '-' just before the closing ']' is no range: "[a-]" accepts 'a' and '-'.
    if (at + 1 < pattern.size() && pattern[at] == '-' && pattern[at + 1] != ']') {
      high = pattern[at + 1];
      at += 2;
      if (high == '\\') {
        if (at >= pattern.size()) malformed(pattern, "escape at the end");
        high = pattern[at++];
      }
      if (static_cast<unsigned char>(high) < static_cast<unsigned char>(low)) malformed(pattern, "reversed range");
    }
    // The counter is an int because an unsigned char could never pass 255 and a range up to that
    // byte would not end.
    for (int c = static_cast<unsigned char>(low); c <= static_cast<unsigned char>(high); ++c) set[c] = true;
  }
  if (at >= pattern.size()) malformed(pattern, "unclosed [");
  ++at;  // the ']'
  return negated ? ~set : set;
}

std::size_t number(std::string_view pattern, std::size_t& at) {
  if (at >= pattern.size() || !std::isdigit(static_cast<unsigned char>(pattern[at]))) {
    malformed(pattern, "repeat count expected");
  }
  std::size_t value = 0;
  while (at < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[at]))) {
    value = value * 10 + static_cast<std::size_t>(pattern[at++] - '0');
  }
  return value;
}

void quantifier(std::string_view pattern, std::size_t& at, Atom& atom) {
  if (at >= pattern.size()) return;
  switch (pattern[at]) {
    case '*':
      atom.min = 0, atom.max = kUnbounded, ++at;
      return;
    case '+':
      atom.min = 1, atom.max = kUnbounded, ++at;
      return;
    case '?':
      atom.min = 0, atom.max = 1, ++at;
      return;
    case '{': {
      ++at;
      // "{2}" gives 2 and 2, "{2,}" gives 2 and unbounded, "{2,3}" gives 2 and 3; "{,3}" is
      // malformed because number wants a digit first.
      atom.min = atom.max = number(pattern, at);
      if (at < pattern.size() && pattern[at] == ',') {
        ++at;
        atom.max = at < pattern.size() && pattern[at] == '}' ? kUnbounded : number(pattern, at);
      }
      if (at >= pattern.size() || pattern[at] != '}') malformed(pattern, "unclosed {");
      if (atom.max < atom.min) malformed(pattern, "reversed repeat range");
      ++at;
      return;
    }
    default:
      return;
  }
}

Compiled compile(std::string_view pattern) {
  Compiled compiled;
  std::size_t at = 0;
  if (!pattern.empty() && pattern.front() == '^') {
    compiled.anchoredStart = true;
    ++at;
  }
  while (at < pattern.size()) {
    const char c = pattern[at++];
    Atom atom;
    // '$' is an anchor only as the last character, as '^' is only as the first; elsewhere both
    // stand for themselves.
    if (c == '$' && at == pattern.size()) {
      compiled.anchoredEnd = true;
      break;
    }
    if (c == '(' || c == ')' || c == '|') malformed(pattern, "groups and alternatives are not supported");
    // Also refuses a second quantifier, as in "a**", because quantifier consumes just one per
    // atom.
    if (c == '*' || c == '+' || c == '?' || c == '{') malformed(pattern, "quantifier without an atom");
    if (c == '.') {
      atom.accepts.set();
    } else if (c == '[') {
      atom.accepts = bracketSet(pattern, at);
    } else if (c == '\\') {
      if (at >= pattern.size()) malformed(pattern, "escape at the end");
      const char escaped = pattern[at++];
      atom.accepts = isClassLetter(escaped) ? characterClass(escaped) : single(escaped);
    } else {
      atom.accepts = single(c);
    }
    quantifier(pattern, at, atom);
    compiled.atoms.push_back(atom);
  }
  return compiled;
}

// Takes as many bytes as the atom accepts, then gives them back one at a time until the remaining
// atoms fit. For "a.*b" on "abab", '.' first takes 3 bytes, 'b' fails at the end, and with 2 bytes
// it matches at index 3.
bool matchFrom(const Compiled& compiled, std::size_t atomIndex, std::string_view text, std::size_t at, bool toEnd) {
  if (atomIndex == compiled.atoms.size()) return !toEnd || at == text.size();
  const Atom& atom = compiled.atoms[atomIndex];
  std::size_t taken = 0;
  while (taken < atom.max && at + taken < text.size() && atom.accepts[static_cast<unsigned char>(text[at + taken])]) {
    ++taken;
  }
  // Runs n from taken down to min without wrapping below zero. With too few bytes, as 3 digits for
  // "\d{4}", the body is not entered.
  for (std::size_t n = taken + 1; n-- > atom.min;) {
    if (matchFrom(compiled, atomIndex + 1, text, at + n, toEnd)) return true;
  }
  return false;
}

}  // namespace

bool fullMatch(std::string_view text, std::string_view pattern) {
  return matchFrom(compile(pattern), 0, text, 0, true);
}

bool searchMatch(std::string_view text, std::string_view pattern) {
  const Compiled compiled = compile(pattern);
  // The end of the text is a start too, so "\d*" can match an empty text.
  const std::size_t lastStart = compiled.anchoredStart ? 0 : text.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (matchFrom(compiled, 0, text, start, compiled.anchoredEnd)) return true;
  }
  return false;
}

}  // namespace korva_test
