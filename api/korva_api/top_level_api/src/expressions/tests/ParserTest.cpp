// The expression grammar: which texts parse, the tree a few of them give,
// and the limits that keep outside texts from exhausting the stack.
#include <gtest/gtest.h>

#include <string>

#include "math_expr/Parser.h"

namespace {

using namespace math_expr;

// The operand a chain of single-operand expressions leads to.
const ast::Operand& innermost(const ast::Expression& expression) {
  // Walks down while an expression is nothing but one nested expression, as the groups in "((1))"
  // are, and stops at the first operand of another kind or where further terms follow. The
  // returned reference points into the given tree, so the caller must keep its ParseResult alive.
  const ast::Expression* at = &expression;
  while (at->rest.empty() && at->first.which() == ast::kExpression) at = &boost::get<ast::Expression>(at->first);
  return at->first;
}

TEST(ExpressionGrammar, TextsParseOrNot) {
  // Several rows differ only at a word boundary: "2 and 3" parses but "2and 3" does not, and
  // "notx" and "iffy(1)" are ordinary names although they begin with a keyword. The index in the
  // last row is 2 to the power 64, one more than a 64-bit index can hold.
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2 and 3", true},
      {"a or(b)", true},
      {"a or b", true},
      {"'a'[0:10:2]", true},
      {"If(1,2,3)", true},
      {"[1, 2.5, -3]", true},
      {"  1", true},
      {"1 + 2  ", true},
      {"if (1, 2, 3)", true},
      {"IF(1,2,3)", true},
      {"((1))", true},
      {"f()", true},
      {"a == b != c", true},
      {"1 < 2 < 3", true},
      {"not not x", true},
      {"--x", true},
      {"notx", true},
      {"iffy(1)", true},
      {"${rate}", true},
      {"'AI 1/Range'", true},
      {"'a' [3]", true},
      {".", true},
      {"1.", true},
      {".5", true},
      {"1E+2", true},
      {"2*-3", true},
      {"\t1\u3000", true},
      {"'\u00e9t\u00e9'", true},
      {"2and 3", false},
      {"a orb", false},
      {"1e", false},
      {"${}", false},
      {"'a'[]", false},
      {"a = b", false},
      {"", false},
      {"   ", false},
      {"2$", false},
      {"2if(1,2,3)", false},
      {"if x", false},
      {"' '", false},
      {"'a'[1.5]", false},
      {"'a'[1,2]", false},
      {"$rate", false},
      {"${a$b}", false},
      {"[]", false},
      {"f(1,)", false},
      {"f(1", false},
      {"(1", false},
      {"not", false},
      {"1 +", false},
      {"'a'[18446744073709551616]", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse(c.text).ok, c.ok) << "«" << c.text << "»";
}

TEST(ExpressionGrammar, TextThatIsNotUtf8FailsWithoutThrowing) {
  // These are the kinds of malformed bytes that decodeUtf8 refuses. Most sit inside quotes, where
  // a channel name may hold characters beyond ASCII, so the quoting itself is not what makes them
  // fail.
  const char* const cases[] = {
      "1 + \xFF",            // never valid
      "'\xC0\xAF'",          // overlong "/"
      "'\xED\xA0\x80'",      // a surrogate
      "'\xF4\x90\x80\x80'",  // above U+10FFFF
      "'\xE2\x82'",          // cut short
      "\x80",                // a continuation byte first
  };
  for (const char* text : cases) {
    // Declared outside the macro so that the result can still be checked after the statement
    // inside it.
    ParseResult result;
    EXPECT_NO_THROW(result = parse(text));
    EXPECT_FALSE(result.ok) << text;
  }
}

TEST(ExpressionGrammar, TheTreeHoldsWhatTheTextWrote) {
  const ParseResult index = parse("'a'[0:10:2]");
  // The parse is asserted first because boost::get on a reference throws when the variant holds
  // another type. The results are named variables, since the references taken below point into
  // their trees.
  ASSERT_TRUE(index.ok);
  const auto& channel = boost::get<ast::ChannelName>(innermost(index.formula.expression));
  EXPECT_EQ(channel.name, U"a");
  EXPECT_EQ(channel.index, (std::vector<std::uint64_t>{0, 10, 2}));

  const ParseResult call = parse("If(1,2,3)");
  ASSERT_TRUE(call.ok);
  const ast::Operand& called = innermost(call.formula.expression);
  ASSERT_EQ(called.which(), ast::kFunctionCall);
  EXPECT_EQ(boost::get<ast::FunctionCall>(called).name.name, U"If");
  EXPECT_EQ(boost::get<ast::FunctionCall>(called).args.size(), 3u);
  const ParseResult branch = parse("if (1, 2, 3)");
  EXPECT_EQ(innermost(branch.formula.expression).which(), ast::kIfExpression);

  const ParseResult vector = parse("[1, 2.5, -3]");
  ASSERT_TRUE(vector.ok);
  EXPECT_EQ(boost::get<ast::VectorConstant>(innermost(vector.formula.expression)).values,
            (std::vector<double>{1, 2.5, -3}));

  // A sign right before digits belongs to the number.
  const ParseResult number = parse("-3");
  EXPECT_EQ(boost::get<double>(innermost(number.formula.expression)), -3.0);
  const ParseResult negation = parse("- 3");
  const ast::Operand& negated = innermost(negation.formula.expression);
  ASSERT_EQ(negated.which(), ast::kUnary);
  EXPECT_EQ(boost::get<ast::Unary>(negated).op, op_negative);
  // Only the second sign touches the digits: the first becomes a unary operator, and its operand
  // is the number -3.
  const ParseResult twoSigns = parse("--3");
  const ast::Operand& twice = innermost(twoSigns.formula.expression);
  ASSERT_EQ(twice.which(), ast::kUnary);
  EXPECT_EQ(boost::get<double>(boost::get<ast::Unary>(twice).operand), -3.0);

  const ParseResult word = parse("NaN");
  EXPECT_EQ(boost::get<ast::Symbol>(innermost(word.formula.expression)).name, U"NaN");
  // Blanks after the opening quote are skipped but those before the closing quote are kept, so the
  // name is "x " and not "x". It also fits that "' '" does not parse: no name is left.
  const ParseResult blanks = parse("' x '");
  EXPECT_EQ(boost::get<ast::ChannelName>(innermost(blanks.formula.expression)).name, U"x ");
  const ParseResult header = parse("${rate}");
  EXPECT_EQ(boost::get<ast::MeasurementHeader>(innermost(header.formula.expression)).name, U"rate");
}

std::string repeated(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// Groups, prefix operators and calls nest at most 64 deep, and a text holds
// at most 4096 bytes; beyond, the parse fails and returns normally.
TEST(ExpressionGrammar, NestingAndLengthAreLimited) {
  // The nesting rows are built from the constant and come in pairs where it matters: exactly the
  // limit parses, one more does not.
  const std::size_t limit = kMaxNestingDepth;
  // The sign rows end in x because a sign right before digits belongs to the number and would not
  // count as an operator. The rows of 10000 break the length limit as well as the depth limit. For
  // the longest text, 1 + 2 * 2047 + 1 = 4096 bytes, with the trailing blank filling the last
  // byte; 1 + 2 * 2048 = 4097 is one too many.
  const struct {
    std::string text;
    bool ok;
  } cases[] = {
      {repeated("(", limit) + "1" + repeated(")", limit), true},
      {repeated("(", limit + 1) + "1" + repeated(")", limit + 1), false},
      {repeated("-", limit) + "x", true},
      {repeated("-", limit + 1) + "x", false},
      {repeated("not ", limit + 1) + "x", false},
      {repeated("sin(", limit) + "1" + repeated(")", limit), true},
      {repeated("sin(", limit + 1) + "1" + repeated(")", limit + 1), false},
      {repeated("if(", limit + 1) + "1,2,3" + repeated(")", limit + 1), false},
      {repeated("(", 10000), false},
      {repeated("-", 10000) + "x", false},
      {"1" + repeated("+1", 2047) + " ", true},  // 4096 bytes
      {"1" + repeated("+1", 2048), false},       // 4097 bytes
  };
  for (const auto& c : cases) {
    // The message shows at most 80 bytes of the text and gives its full size, since some texts run
    // to thousands of bytes.
    EXPECT_EQ(parse(c.text).ok, c.ok) << c.text.substr(0, 80) << " (" << c.text.size() << " bytes)";
  }
}

}  // namespace
