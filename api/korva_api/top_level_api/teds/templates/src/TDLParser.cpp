// The template description language: a longest-match scanner and a
// recursive-descent parser with one token of lookahead. The parts of a
// statement are collected as texts in the parse context and turned into
// nodes when the statement is complete.
#include "TDLParser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace nodes = teds::tdl::nodes;

namespace {

// Scanner -------------------------------------------------------------------

enum class Tok {
  // The parser sees both cases as one token, and it is also the default kind of a Token.
  End,  // the end of the text, or a character no token begins with
  Keyword,
  Abstract,
  PropertyName,
  Identifier,
  Comment,
  LineEnd,
  String,
  Punct,
  Integer,
  Real,
  Hex,
  Binary,
};

// The keywords, in their usual spelling; they match in any letter case.
enum class Kw {
  Template,
  EndTemplate,
  TdlVersionNumber,
  ValidationKeycode,
  Ugid,
  Spacing,
  Align,
  SelectCase,
  Case,
  EndCase,
  EndSelect,
  StructArray,
  EndStructArray,
  Enumerate,
  PhysicalUnit,
  Id,
  Cal,
  Usr,
  UnInt,
  Chr5,
  Date,
  ConRelRes,
  ConRes,
  Ascii,
  String5,
  String7,
  String16,
  Single,
  Unicode,
  BitDigit,
  BitBin,
  Default,
  Initialize,
  ReadWrite,
  CtrlFunctionMask,
  FunctionType,
  Function,
};

// A data-type keyword names its data type, a function keyword its
// function kind; the other keywords name neither.
struct KeywordEntry {
  // The words are literals, so the views stay valid for the whole run, and so does the pointer to
  // a row kept in Token::entry.
  std::string_view word;
  Kw keyword;
  nodes::DataType dataType;
  nodes::FunctionKind functionKind;
};

// The size must equal the number of rows: more rows do not compile, but fewer leave rows with an
// empty word at the end, which the assertion below would not notice. The order of the rows is
// free, because the index sorts them by length.
constexpr std::array<KeywordEntry, 37> kKeywords = {{
    {"TEMPLATE", Kw::Template, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ENDTEMPLATE", Kw::EndTemplate, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"TDL_VERSION_NUMBER", Kw::TdlVersionNumber, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"VALIDATION_KEYCODE", Kw::ValidationKeycode, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"UGID", Kw::Ugid, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"SPACING", Kw::Spacing, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ALIGN", Kw::Align, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"SELECTCASE", Kw::SelectCase, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"CASE", Kw::Case, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ENDCASE", Kw::EndCase, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ENDSELECT", Kw::EndSelect, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"STRUCTARRAY", Kw::StructArray, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ENDSTRUCTARRAY", Kw::EndStructArray, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ENUMERATE", Kw::Enumerate, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"PHYSICAL_UNIT", Kw::PhysicalUnit, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"ID", Kw::Id, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"CAL", Kw::Cal, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"USR", Kw::Usr, nodes::DataType::NotSet, nodes::FunctionKind::None},
    {"UNINT", Kw::UnInt, nodes::DataType::UnInt, nodes::FunctionKind::None},
    {"CHR5", Kw::Chr5, nodes::DataType::Chr5, nodes::FunctionKind::None},
    {"DATE", Kw::Date, nodes::DataType::Date, nodes::FunctionKind::None},
    {"ConRelRes", Kw::ConRelRes, nodes::DataType::ConRelRes, nodes::FunctionKind::None},
    {"ConRes", Kw::ConRes, nodes::DataType::ConRes, nodes::FunctionKind::None},
    {"ASCII", Kw::Ascii, nodes::DataType::ASCII, nodes::FunctionKind::None},
    {"STRING5", Kw::String5, nodes::DataType::String5, nodes::FunctionKind::None},
    {"STRING7", Kw::String7, nodes::DataType::String7, nodes::FunctionKind::None},
    {"STRING16", Kw::String16, nodes::DataType::String16, nodes::FunctionKind::None},
    {"Single", Kw::Single, nodes::DataType::Single, nodes::FunctionKind::None},
    {"Unicode", Kw::Unicode, nodes::DataType::Unicode, nodes::FunctionKind::None},
    {"Bit_Digit", Kw::BitDigit, nodes::DataType::BitDigit, nodes::FunctionKind::None},
    {"BitBin", Kw::BitBin, nodes::DataType::BitBin, nodes::FunctionKind::None},
    {"DEFAULT", Kw::Default, nodes::DataType::NotSet, nodes::FunctionKind::Default},
    {"INITIALIZE", Kw::Initialize, nodes::DataType::NotSet, nodes::FunctionKind::Initialize},
    {"READWRITE", Kw::ReadWrite, nodes::DataType::NotSet, nodes::FunctionKind::ReadWrite},
    {"CTRLFUNCTIONMASK", Kw::CtrlFunctionMask, nodes::DataType::NotSet, nodes::FunctionKind::CtrlFunctionMask},
    {"FUNCTIONTYPE", Kw::FunctionType, nodes::DataType::NotSet, nodes::FunctionKind::FunctionType},
    {"FUNCTION", Kw::Function, nodes::DataType::NotSet, nodes::FunctionKind::Function},
}};

// The rows of kKeywords ordered by the length of their word, and where the
// rows of each length begin: a word is compared with the keywords of its
// own length only.
constexpr std::size_t kLongestKeyword = 18;
// For lengths 0 and 1 there are no keywords, ID has length 2, CAL and USR have length 3. So
// first[2] is 0, first[3] is 1 and first[4] is 3, and a three-letter word is compared with the
// rows at positions 1 and 2.
struct KeywordIndex {
  std::array<std::uint8_t, kKeywords.size()> rows{};
  std::array<std::uint8_t, kLongestKeyword + 2> first{};  // rows [first[n], first[n + 1]) have length n
};
// One pass over the table per length: first[length] is noted before the rows of that length are
// added, so that an absent length gives an empty range. It runs at compile time.
constexpr KeywordIndex makeKeywordIndex() {
  KeywordIndex index;
  std::size_t at = 0;
  for (std::size_t length = 0; length <= kLongestKeyword; ++length) {
    index.first[length] = static_cast<std::uint8_t>(at);
    for (std::size_t row = 0; row < kKeywords.size(); ++row) {
      if (kKeywords[row].word.size() == length) {
        index.rows[at++] = static_cast<std::uint8_t>(row);
      }
    }
  }
  // The end mark of the longest length; without it a lookup of an 18-letter word would have no
  // upper bound.
  index.first[kLongestKeyword + 1] = static_cast<std::uint8_t>(at);
  return index;
}
constexpr KeywordIndex kKeywordIndex = makeKeywordIndex();
// A longer word would be left out by makeKeywordIndex(), and the total would fall short of the
// table size.
static_assert(kKeywordIndex.first[kLongestKeyword + 1] == kKeywords.size(), "a keyword longer than kLongestKeyword");

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// These characters may continue a word, but next() starts one at a letter only. The percent sign
// is absent, so a property name cannot run into the next one.
bool isWordChar(char c) {
  return isLetter(c) || isDigit(c) || c == '_' || c == '!' || c == '#' || c == '$' || c == '&' || c == '@' || c == '^';
}
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Letter case is folded for A to Z only, whatever the locale.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The sizes are compared first because std::equal with a single end iterator reads as many
// characters from the second text as the first one has.
bool sameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return upper(x) == upper(y); });
}

// The text is a view, so the parsed text must outlive the token; the parser copies what it keeps.
// The keyword and its row are meaningful for the Keyword kind only, since `keyword` defaults to a
// real keyword: test the kind first.
struct Token {
  Tok kind = Tok::End;
  Kw keyword = Kw::Template;
  const KeywordEntry* entry = nullptr;  // a keyword's table row
  char punct = 0;
  std::string_view text;  // the token's value (a view into the parsed text)
};

// Turns the text into tokens on demand. The position moves forward only, so a token cannot be read
// again, and the parser holds the one it is looking at.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // Blanks and tabs separate tokens and are dropped, while line ends are tokens of their own
  // because the grammar uses them to finish a statement.
  Token next() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
      ++pos_;
    }
    Token token;
    if (pos_ >= text_.size()) {
      return token;
    }
    const char c = text_[pos_];
    const std::size_t start = pos_;
    // A carriage return and a line feed make two tokens; the parser's ends() takes any run of them
    // as one break.
    if (c == '\n' || c == '\r') {
      ++pos_;
      token.kind = Tok::LineEnd;
      return token;
    }
    // The token holds the text after the two slashes and stops before the line end, which is left
    // for the next token.
    if (c == '/' && peek(1) == '/') {
      pos_ = lineEnd(pos_ + 2);
      token.kind = Tok::Comment;
      token.text = text_.substr(start + 2, pos_ - start - 2);
      return token;
    }
    // Either quote mark opens a string and the same mark must close it on the same line, so "it's"
    // is one string. There is no escape character.
    if (c == '"' || c == '\'') {
      std::size_t close = pos_ + 1;
      while (close < text_.size() && text_[close] != c && text_[close] != '\r' && text_[close] != '\n') {
        ++close;
      }
      if (close < text_.size() && text_[close] == c) {
        pos_ = close + 1;
        token.kind = Tok::String;
        token.text = text_.substr(start + 1, close - start - 1);
        return token;
      }
      // An unclosed string gives up the rest of the text instead of guessing where it ends.
      return endOfInput();
    }
    if (c == '[' || c == ']' || c == '=' || c == ',' || c == '(' || c == ')') {
      ++pos_;
      token.kind = Tok::Punct;
      token.punct = c;
      return token;
    }
    // The percent sign stays in the token and parseProperty() removes it. Without a letter after
    // it, the sign begins no token.
    if (c == '%' && isLetter(peek(1))) {
      pos_ = wordEnd(pos_ + 1);
      token.kind = Tok::PropertyName;
      token.text = text_.substr(start, pos_ - start);
      return token;
    }
    if (isLetter(c)) {
      return word();
    }
    if (isDigit(c) || c == '+' || c == '-' || c == '.') {
      return number();
    }
    return endOfInput();
  }

 private:
  // Past the end this gives a zero character, which cannot be mistaken for text because
  // parseTemplates() cuts the text at the first one.
  char peek(std::size_t ahead) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  std::size_t lineEnd(std::size_t from) const {
    while (from < text_.size() && text_[from] != '\r' && text_[from] != '\n') {
      ++from;
    }
    return from;
  }
  std::size_t wordEnd(std::size_t from) const {
    while (from < text_.size() && isWordChar(text_[from])) {
      ++from;
    }
    return from;
  }
  std::size_t digitsEnd(std::size_t from) const {
    while (from < text_.size() && isDigit(text_[from])) {
      ++from;
    }
    return from;
  }
  // The end of an exponent starting at `from`, or `from` without one.
  std::size_t exponentEnd(std::size_t from) const {
    if (from >= text_.size() || (text_[from] != 'e' && text_[from] != 'E')) {
      return from;
    }
    std::size_t digits = from + 1;
    if (digits < text_.size() && (text_[digits] == '+' || text_[digits] == '-')) {
      ++digits;
    }
    const std::size_t end = digitsEnd(digits);
    // An exponent needs a digit: in "2e+" nothing is taken, so the number ends after the 2 and the
    // e begins the next token.
    return end > digits ? end : from;
  }
  // Moving to the end of the text makes each later call return End too, so scanning does not
  // resume behind a character it could not read.
  Token endOfInput() {
    pos_ = text_.size();
    return Token{};
  }

  // Keywords are tried before the ABSTRACT line, and what is left is an identifier. The match
  // covers the whole word, so CASE1 is an identifier and not the keyword CASE.
  Token word() {
    const std::size_t start = pos_;
    const std::size_t end = wordEnd(pos_);
    const std::string_view text = text_.substr(start, end - start);
    Token token;
    const std::size_t length = text.size();
    // A word longer than the longest keyword gets an empty range; reading the index at its length
    // would run past the array.
    const std::size_t rows = length <= kLongestKeyword ? kKeywordIndex.first[length + 1] : 0;
    for (std::size_t i = length <= kLongestKeyword ? kKeywordIndex.first[length] : 0; i < rows; ++i) {
      const KeywordEntry& entry = kKeywords[kKeywordIndex.rows[i]];
      if (sameWord(text, entry.word)) {
        pos_ = end;
        token.kind = Tok::Keyword;
        token.keyword = entry.keyword;
        token.entry = &entry;
        token.text = text;
        return token;
      }
    }
    // ABSTRACT claims the rest of its line as one token, quotes and slashes included, because free
    // text follows it. The first eight letters are enough, so "ABSTRACTS of data" is also taken as
    // such a line. The parser counts on these eight characters being there.
    if (text.size() >= 8 && sameWord(text.substr(0, 8), "ABSTRACT")) {
      pos_ = lineEnd(start);
      token.kind = Tok::Abstract;
      token.text = text_.substr(start, pos_ - start);
      return token;
    }
    pos_ = end;
    token.kind = Tok::Identifier;
    token.text = text;
    return token;
  }

  // The longest of the number forms that match here.
  Token number() {
    // Each form replaces the best one so far only when it is longer. "0x1F" is Integer up to the 0
    // but Hex over four characters, so Hex wins; "0x" without a digit after it stays the Integer
    // 0, and the x begins the next token.
    const std::size_t start = pos_;
    Token token;
    std::size_t best = start;
    const char c = text_[start];
    if (c == '0' && (peek(1) == 'x' || peek(1) == 'X') && isHexDigit(peek(2))) {
      std::size_t end = start + 2;
      while (end < text_.size() && isHexDigit(text_[end])) {
        ++end;
      }
      best = end;
      token.kind = Tok::Hex;
    }
    if (c == '0' && (peek(1) == 'b' || peek(1) == 'B') && (peek(2) == '0' || peek(2) == '1')) {
      std::size_t end = start + 2;
      while (end < text_.size() && (text_[end] == '0' || text_[end] == '1')) {
        ++end;
      }
      if (end > best) {
        best = end;
        token.kind = Tok::Binary;
      }
    }
    // A leading sign is skipped for the decimal forms only; the hexadecimal and binary forms have
    // none. For a leading point no digits are counted here, which sends it to the branch for
    // fractions below.
    const std::size_t digitsFrom = (c == '+' || c == '-') ? start + 1 : start;
    const std::size_t digits = c == '.' ? start : digitsEnd(digitsFrom);
    if (digits > digitsFrom) {
      if (digits > best) {
        best = digits;
        token.kind = Tok::Integer;
      }
      std::size_t real = digits;
      // "12.5e3" and "12." are Real. In plain "12" the exponent search returns the same end, which
      // is no longer than the Integer, so the kind stays Integer.
      if (real < text_.size() && text_[real] == '.') {
        real = exponentEnd(digitsEnd(real + 1));
      } else {
        real = exponentEnd(real);
      }
      if (real > best) {
        best = real;
        token.kind = Tok::Real;
      }
    } else if (c == '.') {
      const std::size_t fraction = digitsEnd(start + 1);
      if (fraction > start + 1) {
        const std::size_t real = exponentEnd(fraction);
        if (real > best) {
          best = real;
          token.kind = Tok::Real;
        }
      }
    }
    if (best == start) {
      return endOfInput();
    }
    pos_ = best;
    token.text = text_.substr(start, best - start);
    return token;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Number conversions ----------------------------------------------------------

// An optional sign and the leading decimal digits; 0 without digits.
std::int32_t integerOf(std::string_view text) {
  // Reads as far as the digits go: "+12" gives 12 and "3.7" gives 3. The latter occurs because
  // unit vectors may hold reals where an integer is used.
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    i = 1;
  }
  std::int64_t value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    // Holding the value at 2^31 keeps the product far inside 64 bits however long the text is. The
    // final clamp then gives 2147483647 for "99999999999" and still allows -2147483648.
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::int64_t{1} << 31);
  }
  value = negative ? -value : value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The longest leading decimal floating-point number; 0 without one.
double realOf(std::string_view text) {
  // std::from_chars accepts a minus but no plus, so a plus is skipped first. When nothing can be
  // converted, the value keeps its initial 0.
  const std::size_t from = (!text.empty() && text[0] == '+') ? 1 : 0;
  double value = 0.0;
  std::from_chars(text.data() + from, text.data() + text.size(), value, std::chars_format::general);
  return value;
}

// A text that converts completely into a 32-bit integer in the base.
std::optional<std::int32_t> wholeInteger(std::string_view text, int base) {
  // Stricter than integerOf(): "12.5", a leading plus and a hexadecimal number above 7FFFFFFF all
  // give an empty result, since the type is signed. A prefix such as 0x must be removed by the
  // caller.
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Parse context ---------------------------------------------------------------

// The statement parts of the number fields are kept as bounded texts; a
// longer text is a syntax error.
constexpr std::size_t kFieldLimit = 99;

// Both types carry no data and are thrown inside the Parser only; run() turns each into its return
// code, so the grammar methods need no error results.
struct SyntaxError {};
struct TooDeep {};

// Remembers which kind of token the default was, because the text alone does not tell
// makeProperty() whether 12 was a number or a quoted string.
enum class DefaultKind { None, Hex, Binary, Identifier, Number, String };

// The parts of one property line, as texts until the line is complete.
struct TDLParseContext {
  std::string name;
  std::string description;
  bool hasFunction = false;
  bool functionNamed = false;  // a string names the function
  nodes::FunctionKind functionKind = nodes::FunctionKind::None;
  std::string functionName;
  nodes::AccessLevel access = nodes::AccessLevel::Id;
  std::string size;
  bool typeIsEnum = false;
  nodes::DataType dataType = nodes::DataType::NotSet;
  std::string enumName;
  std::string start;
  std::string step;
  // The flags tell a missing unit text from an empty one: two quotes with nothing between them
  // still set the flag.
  bool hasUnitBefore = false;
  std::string unitBefore;
  bool hasUnitAfter = false;
  std::string unitAfter;
  // Entry 0 is the unit kind, entries 1 to 9 are the exponents, entry 10 is the scale and entry 11
  // the offset.
  std::optional<std::array<std::string, 12>> unitVector;
  DefaultKind defaultKind = DefaultKind::None;
  std::string defaultText;
};

// The nesting a template text may use; deeper texts are refused rather
// than parsed without bound.
constexpr std::size_t kMaxContainerDepth = 256;

// Each grammar method starts with token_ on the first token of its part and leaves it on the first
// token after it. Finished templates go to result_, which must outlive the parser, as must the
// text.
class Parser {
 public:
  // Reads the first token, since the grammar methods expect one to be loaded already.
  Parser(std::string_view text, TDLParseResult& result) : scanner_(text), result_(result) { advance(); }

  // Templates finished before an error stay in the result; the one being read and its open
  // containers are not added to it.
  int run() {
    try {
      parseText();
      return kTdlAccepted;
    } catch (const SyntaxError&) {
      return kTdlSyntaxError;
    } catch (const TooDeep&) {
      return kTdlTooDeep;
    }
  }

 private:
  // Tokens ------------------------------------------------------------------
  void advance() { token_ = scanner_.next(); }
  bool isKeyword(Kw keyword) const { return token_.kind == Tok::Keyword && token_.keyword == keyword; }
  bool isPunct(char c) const { return token_.kind == Tok::Punct && token_.punct == c; }
  [[noreturn]] static void fail() { throw SyntaxError{}; }
  void expectKeyword(Kw keyword) {
    if (!isKeyword(keyword)) {
      fail();
    }
    advance();
  }
  void expectPunct(char c) {
    if (!isPunct(c)) {
      fail();
    }
    advance();
  }
  // Copies the text before advancing, so the result depends neither on the current token nor on
  // the life of the parsed text.
  std::string take(Tok kind) {
    if (token_.kind != kind) {
      fail();
    }
    std::string text(token_.text);
    advance();
    return text;
  }
  std::string takeBounded(Tok kind) {
    std::string text = take(kind);
    // A text of 99 characters passes and one of 100 is a syntax error.
    if (text.size() > kFieldLimit) {
      fail();
    }
    return text;
  }
  bool isNumber() const { return token_.kind == Tok::Integer || token_.kind == Tok::Real; }
  std::string takeNumber() {
    if (!isNumber()) {
      fail();
    }
    return takeBounded(token_.kind);
  }
  void ends() {
    while (token_.kind == Tok::LineEnd) {
      advance();
    }
  }
  // A statement may go on to the next line after a comma, but not before one. Comments are not
  // skipped here, so they cannot stand inside a statement.
  void sep() {
    expectPunct(',');
    ends();
  }
  // Used between templates and after the key code line. Within a template body, comments are
  // statements of their own and are dropped there.
  void trailer() {
    while (token_.kind == Tok::Comment || token_.kind == Tok::LineEnd) {
      advance();
    }
  }

  // Containers ----------------------------------------------------------------
  struct Open {
    // The raw pointer gives access to the node while `owned` holds it. Moving the owner when the
    // vector grows does not move the node, so the pointer stays good. The case index matters for a
    // select case only.
    nodes::Node* node;
    std::unique_ptr<nodes::Node> owned;
    std::size_t caseIndex = 0;
  };

  // Puts a finished node into the innermost open container, or into the template when none is
  // open.
  void place(std::unique_ptr<nodes::Node> node) {
    if (containers_.empty()) {
      current_->addNode(std::move(node));
      return;
    }
    Open& top = containers_.back();
    if (auto* select = nodes::nodeAs<nodes::SelectCase>(top.node)) {
      if (!select->addNode(top.caseIndex, std::move(node))) {
        fail();
      }
    } else {
      // The cast relies on push() being called with select cases and struct arrays only; a third
      // kind of container needs its own branch.
      static_cast<nodes::StructArray*>(top.node)->addChild(std::move(node));
    }
  }
  void push(std::unique_ptr<nodes::Node> node) {
    // Up to 256 containers may be open; the next one throws. Since nested containers are parsed by
    // recursion, this also bounds the depth of the call stack.
    if (containers_.size() >= kMaxContainerDepth) {
      throw TooDeep{};
    }
    // The raw pointer must be fetched before the owner is moved into the entry.
    nodes::Node* raw = node.get();
    containers_.push_back(Open{raw, std::move(node), 0});
  }
  void pop() {
    // The entry is removed before place() is called, so the node goes to its parent and not into
    // itself. A container thus joins the tree only once its end keyword has been read.
    std::unique_ptr<nodes::Node> node = std::move(containers_.back().owned);
    containers_.pop_back();
    place(std::move(node));
  }

  // Grammar -------------------------------------------------------------------
  void parseText() {
    // There may be no templates at all, but the key code line is required. Its number must be an
    // integer and is otherwise not used. Without the line the result is a syntax error, though the
    // templates read before it are kept.
    while (isKeyword(Kw::Template)) {
      parseTemplate();
      trailer();
    }
    expectKeyword(Kw::ValidationKeycode);
    take(Tok::Integer);
    trailer();
    if (token_.kind != Tok::End) {
      fail();
    }
  }

  void parseTemplate() {
    // A fresh template and an empty container list, so nothing carries over from the template
    // before.
    current_ = std::make_unique<TEDSTemplate>();
    containers_.clear();
    expectKeyword(Kw::Template);
    const std::string manufacturer = takeBounded(Tok::Integer);
    sep();
    const std::string idBits = takeBounded(Tok::Integer);
    sep();
    const std::string id = takeBounded(Tok::Integer);
    // Not sep(), because the name may be left out and the line must end here: sep() would swallow
    // the line end that the check below demands.
    expectPunct(',');
    std::string name;
    if (token_.kind == Tok::String) {
      name = take(Tok::String);
    }
    if (token_.kind != Tok::LineEnd) {
      fail();
    }
    ends();
    // The text gives the manufacturer, the width of the id and then the id, while setHeader()
    // takes the width last.
    current_->setHeader(integerOf(manufacturer), integerOf(id), std::move(name), integerOf(idBits));
    parseBody();
    expectKeyword(Kw::EndTemplate);
    result_.templates.push_back(std::move(current_));
  }

  // This list and the switches in parseStatement() must agree. A keyword missing here ends the
  // body early, and the caller then fails because it finds no end keyword.
  bool startsStatement() const {
    switch (token_.kind) {
      case Tok::Abstract:
      case Tok::Comment:
      case Tok::PropertyName:
        return true;
      case Tok::Keyword:
        switch (token_.keyword) {
          case Kw::Align:
          case Kw::Enumerate:
          case Kw::PhysicalUnit:
          case Kw::SelectCase:
          case Kw::Spacing:
          case Kw::StructArray:
          case Kw::TdlVersionNumber:
          case Kw::Ugid:
            return true;
          default:
            return false;
        }
      default:
        return false;
    }
  }

  // Serves both templates and cases. It stops at the first token that begins no statement, and the
  // caller checks that this is the right end keyword.
  void parseBody() {
    while (startsStatement()) {
      parseStatement();
      ends();
    }
  }

  void parseStatement() {
    switch (token_.kind) {
      case Tok::Abstract: {
        // Drops the word ABSTRACT, which the scanner guarantees to be there, and keeps the rest of
        // the line. A line end must follow, so such a line cannot be the very last thing in the
        // text.
        std::string text(token_.text.substr(8));
        advance();
        if (token_.kind != Tok::LineEnd) {
          fail();
        }
        advance();
        const auto first = text.find_first_not_of(" \t");
        const auto last = text.find_last_not_of(" \t");
        // The blanks around the text are trimmed, and a line of blanks only gives an empty text.
        // The node is added to the template itself and not through place(), so it does not become
        // part of an open case.
        current_->addNode(std::make_unique<nodes::Abstract>(
            first == std::string::npos ? std::string() : text.substr(first, last - first + 1)));
        return;
      }
      case Tok::Comment:
        advance();
        return;
      case Tok::PropertyName:
        parseProperty();
        return;
      default:
        break;
    }
    switch (token_.keyword) {
      case Kw::Align:
        advance();
        current_->addNode(std::make_unique<nodes::Align>(integerOf(takeBounded(Tok::Integer))));
        return;
      case Kw::Enumerate:
        parseEnumeration();
        return;
      case Kw::PhysicalUnit: {
        advance();
        std::string name = take(Tok::String);
        sep();
        // The twelve numbers are split by position into kind, exponents, scale and offset; a
        // property with an inline unit uses the same layout.
        const auto vector = parseUnitVector();
        current_->addNode(std::make_unique<nodes::PhysicalUnit>(
            std::move(name), integerOf(vector[0]), exponentsOf(vector), realOf(vector[10]), realOf(vector[11])));
        return;
      }
      case Kw::SelectCase:
        parseSelectCase();
        return;
      case Kw::Spacing:
        advance();
        current_->addNode(std::make_unique<nodes::Spacing>());
        return;
      case Kw::StructArray:
        parseStructArray();
        return;
      case Kw::TdlVersionNumber:
        advance();
        current_->setTdlVersion(integerOf(takeBounded(Tok::Integer)));
        return;
      case Kw::Ugid: {
        advance();
        std::string value = take(Tok::String);
        sep();
        std::string description = take(Tok::String);
        place(std::make_unique<nodes::UGId>(std::move(value), std::move(description)));
        return;
      }
      default:
        fail();
    }
  }

  void parseEnumeration() {
    expectKeyword(Kw::Enumerate);
    // The raw pointer stays usable after the move, because place() passes on the owner and not the
    // object. The items are then added to the node in its final place.
    auto node = std::make_unique<nodes::Enum>(take(Tok::Identifier));
    nodes::Enum* enumeration = node.get();
    place(std::move(node));
    // At least one item is required. Words without quotes are texts as well, but a word that is a
    // keyword, such as Date, must be quoted to be an item.
    do {
      sep();
      if (token_.kind == Tok::String || token_.kind == Tok::Identifier) {
        enumeration->addText(take(token_.kind));
      } else if (isNumber()) {
        enumeration->addNumber(realOf(take(token_.kind)));
      } else {
        fail();
      }
    } while (isPunct(','));
  }

  // Exactly twelve numbers are needed; a shorter or longer list is a syntax error. Lines may break
  // after the opening bracket, after each comma and before the closing bracket.
  std::array<std::string, 12> parseUnitVector() {
    expectPunct('(');
    ends();
    std::array<std::string, 12> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i != 0) {
        sep();
      }
      numbers[i] = takeNumber();
    }
    ends();
    expectPunct(')');
    return numbers;
  }

  static UnitDefinition::Exponents exponentsOf(const std::array<std::string, 12>& vector) {
    UnitDefinition::Exponents exponents{};
    for (std::size_t i = 0; i < exponents.size(); ++i) {
      // Shifted by one because entry 0 is the kind: the metre is entry 3 of the vector and
      // exponent 2.
      exponents[i] = integerOf(vector[i + 1]);
    }
    return exponents;
  }

  static nodes::AccessLevel accessOf(Kw keyword) {
    return keyword == Kw::Cal   ? nodes::AccessLevel::Cal
           : keyword == Kw::Usr ? nodes::AccessLevel::Usr
                                : nodes::AccessLevel::Id;
  }
  nodes::AccessLevel parseAccess() {
    // The access keyword may be left out, which counts as Id. The caller still expects the comma
    // after it, so an empty place between two commas is valid.
    if (isKeyword(Kw::Id) || isKeyword(Kw::Cal) || isKeyword(Kw::Usr)) {
      const Kw keyword = token_.keyword;
      advance();
      return accessOf(keyword);
    }
    return nodes::AccessLevel::Id;
  }

  void parseSelectCase() {
    expectKeyword(Kw::SelectCase);
    std::string name = take(Tok::String);
    sep();
    const nodes::AccessLevel access = parseAccess();
    sep();
    const std::int32_t width = integerOf(takeBounded(Tok::Integer));
    // From here to pop() the nodes of the body go into this select case. A width that the select
    // case does not accept shows up as a syntax error at the first CASE, since there are no slots.
    push(std::make_unique<nodes::SelectCase>(std::move(name), access, width));
    ends();
    while (isKeyword(Kw::Case)) {
      advance();
      std::string caseName = take(Tok::String);
      sep();
      const std::int32_t index = integerOf(takeBounded(Tok::Integer));
      // The top entry is this select case again, as each nested container has been popped by the
      // time its own end keyword was read.
      auto* select = static_cast<nodes::SelectCase*>(containers_.back().node);
      // A case needs a slot of its select case.
      if (index < 0 || !select->setCaseName(static_cast<std::size_t>(index), std::move(caseName))) {
        fail();
      }
      // Must be set before the body is parsed, because place() reads it to choose the slot. A case
      // number that appears twice adds its nodes to the same slot.
      containers_.back().caseIndex = static_cast<std::size_t>(index);
      ends();
      parseBody();
      expectKeyword(Kw::EndCase);
      ends();
    }
    expectKeyword(Kw::EndSelect);
    pop();
  }

  void parseStructArray() {
    expectKeyword(Kw::StructArray);
    std::string name = take(Tok::Identifier);
    sep();
    std::string description = take(Tok::String);
    sep();
    const nodes::AccessLevel access = parseAccess();
    sep();
    const std::int32_t width = integerOf(takeBounded(Tok::Integer));
    push(std::make_unique<nodes::StructArray>(std::move(name), std::move(description), access, width));
    ends();
    // Only properties and further struct arrays may stand in an array; a comment line or a select
    // case ends the loop and fails at the check for ENDSTRUCTARRAY.
    while (token_.kind == Tok::PropertyName || isKeyword(Kw::StructArray)) {
      if (token_.kind == Tok::PropertyName) {
        parseProperty();
      } else {
        parseStructArray();
      }
      ends();
    }
    expectKeyword(Kw::EndStructArray);
    pop();
  }

  // The order is name, function, description, access, size, type, the unit text before, the unit
  // after and the default. An example is: %Gain, "Gain", CAL, 8, ConRes, 10, 0.5, "", "V". The two
  // commas around the first unit text are required even when both texts are missing.
  void parseProperty() {
    TDLParseContext line;
    line.name = take(Tok::PropertyName).substr(1);
    if (isPunct('[')) {
      advance();
      if (token_.kind == Tok::String) {
        line.hasFunction = true;
        line.functionNamed = true;
        // The table row is set for keywords only, so the kind is tested before it is used. A
        // keyword that names no function is an error in brackets.
        line.functionName = take(Tok::String);
      } else if (token_.kind == Tok::Keyword && token_.entry->functionKind != nodes::FunctionKind::None) {
        line.hasFunction = true;
        line.functionKind = token_.entry->functionKind;
        advance();
      } else {
        fail();
      }
      expectPunct(']');
      ends();
    }
    sep();
    if (token_.kind == Tok::String) {
      line.description = take(Tok::String);
    } else if (token_.kind == Tok::PropertyName) {
      advance();  // a reference to another property: read and dropped
      expectPunct('[');
      take(Tok::String);
      expectPunct(']');
    }
    sep();
    line.access = parseAccess();
    sep();
    line.size = takeBounded(Tok::Integer);
    sep();
    // An identifier as the type names an enumeration, while a data-type keyword names a plain
    // type. An enumeration therefore cannot be used here under the name of a keyword.
    if (token_.kind == Tok::Identifier) {
      line.typeIsEnum = true;
      line.enumName = take(Tok::Identifier);
    } else if (token_.kind == Tok::Keyword && token_.entry->dataType != nodes::DataType::NotSet) {
      line.dataType = token_.entry->dataType;
      advance();
      // These two types need start and step to turn codes into values, so the numbers are
      // mandatory; the other types have no such fields.
      if (line.dataType == nodes::DataType::ConRelRes || line.dataType == nodes::DataType::ConRes) {
        sep();
        line.start = takeNumber();
        sep();
        line.step = takeNumber();
      }
    } else {
      fail();
    }
    sep();
    if (token_.kind == Tok::String) {
      line.hasUnitBefore = true;
      line.unitBefore = take(Tok::String);
    }
    // A plain comma, because the statement may end right after it: a unit or a default must follow
    // on the same line, and a line end here finishes the property.
    expectPunct(',');
    if (token_.kind == Tok::String) {
      line.hasUnitAfter = true;
      line.unitAfter = take(Tok::String);
    } else if (isPunct('(')) {
      line.unitVector = parseUnitVector();
    }
    if (isPunct('=')) {
      advance();
      ends();
      parseDefault(line);
    }
    place(makeProperty(line));
  }

  // The token kind is kept along with its text, as the base and the meaning are chosen later. A
  // keyword is not accepted as a default unless it is quoted.
  void parseDefault(TDLParseContext& line) {
    switch (token_.kind) {
      case Tok::Hex:
        line.defaultKind = DefaultKind::Hex;
        break;
      case Tok::Binary:
        line.defaultKind = DefaultKind::Binary;
        break;
      case Tok::Identifier:
        line.defaultKind = DefaultKind::Identifier;
        break;
      case Tok::Integer:
      case Tok::Real:
        line.defaultKind = DefaultKind::Number;
        break;
      case Tok::String:
        line.defaultKind = DefaultKind::String;
        break;
      default:
        fail();
    }
    line.defaultText = take(token_.kind);
  }

  // Takes the line's texts: the line is done with once its node is made.
  static std::unique_ptr<nodes::Node> makeProperty(TDLParseContext& line) {
    const std::int32_t size = integerOf(line.size);
    if (line.typeIsEnum) {
      auto node = std::make_unique<nodes::EnumProperty>(std::move(line.name), std::move(line.description), line.access,
                                                        size, std::move(line.enumName));
      switch (line.defaultKind) {
        case DefaultKind::Hex:
          // The scanner gives Hex and Binary tokens with their two-character prefix, which
          // std::from_chars does not accept, so it is cut off: "0x1F" gives 31 and "0b101" gives
          // 5. A number too large for 32 bits counts as 0.
          node->setFixedIndex(wholeInteger(std::string_view(line.defaultText).substr(2), 16).value_or(0));
          break;
        case DefaultKind::Binary:
          node->setFixedIndex(wholeInteger(std::string_view(line.defaultText).substr(2), 2).value_or(0));
          break;
        case DefaultKind::Number: {
          std::string_view digits = line.defaultText;
          // A plus is removed because std::from_chars refuses it. A real such as 2.5 does not
          // convert completely and gives index 0.
          if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
          }
          node->setFixedIndex(wholeInteger(digits, 10).value_or(0));
          break;
        }
        case DefaultKind::String:
        case DefaultKind::Identifier:
          // The name is stored as it stands; EnumProperty::decode() looks it up among the items
          // later, when the enumeration is known.
          node->setFixedName(std::move(line.defaultText));
          break;
        case DefaultKind::None:
          break;
      }
      return node;
    }
    // A quoted function name wins over the keyword kinds, and a line without brackets has no
    // function.
    const nodes::FunctionKind function = !line.hasFunction    ? nodes::FunctionKind::None
                                         : line.functionNamed ? nodes::FunctionKind::Named
                                                              : line.functionKind;
    auto node = std::make_unique<nodes::Property>(
        std::move(line.name), function,
        function == nodes::FunctionKind::Named ? std::move(line.functionName) : std::string(),
        std::move(line.description), line.access, size);
    const nodes::DataType type = line.dataType;
    const bool hasDefault = line.defaultKind != DefaultKind::None;
    if (type == nodes::DataType::ConRelRes || type == nodes::DataType::ConRes) {
      node->setNumeric(type, realOf(line.start), realOf(line.step), hasDefault, 0.0);
    } else if (type == nodes::DataType::Single) {
      // A default that is not a decimal number still marks the value as fixed, at 0.0. The step is
      // NaN because Single has no step.
      node->setNumeric(type, 0.0, std::numeric_limits<double>::quiet_NaN(), hasDefault,
                       line.defaultKind == DefaultKind::Number ? realOf(line.defaultText) : 0.0);
    } else {
      node->setType(type, false, "");
    }
    // The vector and the unit text after it exclude each other, since parseProperty() reads one or
    // the other. With neither, the property keeps no unit from this line.
    if (line.unitVector) {
      const auto& vector = *line.unitVector;
      node->setInlineUnit(std::move(line.unitBefore), integerOf(vector[0]), exponentsOf(vector), realOf(vector[10]),
                          realOf(vector[11]));
    } else if (line.hasUnitBefore || line.hasUnitAfter) {
      node->setUnitTexts(std::move(line.unitBefore), std::move(line.unitAfter));
    }
    return node;
  }

  Scanner scanner_;
  Token token_;
  TDLParseResult& result_;
  std::unique_ptr<TEDSTemplate> current_;  // the template being built
  std::vector<Open> containers_;           // the open select cases and struct arrays
};

}  // namespace

// The text ends at its first zero character, so a buffer with a terminator or padding is accepted.
// The result can hold templates even when the returned code is an error.
int parseTemplates(std::string_view text, TDLParseResult& result) {
  const auto zero = text.find('\0');
  if (zero != std::string_view::npos) {
    text = text.substr(0, zero);
  }
  Parser parser(text, result);
  return parser.run();
}

std::size_t TEDSParser::load(std::string_view text) {
  TDLParseResult result;
  // The return code is not used: templates completed before a syntax error are still offered to
  // addTemplate().
  parseTemplates(text, result);
  std::size_t taken = 0;
  for (auto& templ : result.templates) {
    // Units are resolved only once the enumerations have been. The template is handed on in either
    // case, and addTemplate() decides whether it counts.
    if (templ->resolveEnums()) {
      templ->resolveUnits();
    }
    if (addTemplate(std::move(templ))) {
      ++taken;
    }
  }
  return taken;
}
