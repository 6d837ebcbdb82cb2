// The expression grammar on Boost Spirit Qi, over the code points of the
// decoded text. Rules are tried in the order written; the expectation
// points (operator >) make the whole parse fail at once.
#include "math_expr/Parser.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/spirit/include/qi.hpp>
#include <list>
#include <string>
#include <vector>

#include "math_expr/Utf8.h"

namespace math_expr {
namespace parser {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
namespace wide = boost::spirit::standard_wide;

using Iterator = std::u32string::const_iterator;

// One code point with the Unicode White_Space property.
struct Skipper : qi::grammar<Iterator> {
  Skipper() : Skipper::base_type(space) {
    space = wide::char_(L'\x09', L'\x0D') | wide::char_(L' ') | wide::char_(wchar_t{0x85}) |
            wide::char_(wchar_t{0xA0}) | wide::char_(wchar_t{0x1680}) | wide::char_(wchar_t{0x2000}, wchar_t{0x200A}) |
            wide::char_(wchar_t{0x2028}) | wide::char_(wchar_t{0x2029}) | wide::char_(wchar_t{0x202F}) |
            wide::char_(wchar_t{0x205F}) | wide::char_(wchar_t{0x3000});
  }
  qi::rule<Iterator> space;
};

// Numbers as the language writes them: an optional sign, digits with an
// optional point ("1." and ".5" too), an optional exponent whose "e" stays
// unread when no digits follow, the point whatever the locale. The words
// nan, inf and infinity are names, never numbers.
struct normal_real_policies : qi::real_policies<double> {
  template <typename It, typename Attribute>
  static bool parse_nan(It&, const It&, Attribute&) {
    return false;
  }
  template <typename It, typename Attribute>
  static bool parse_inf(It&, const It&, Attribute&) {
    return false;
  }
};

struct Grammar : qi::grammar<Iterator, ast::Expression(), Skipper> {
  template <typename Signature>
  using Rule = qi::rule<Iterator, Signature, Skipper>;
  // Rules without a skipper are lexemes: white space is skipped once on
  // entry, never inside.
  template <typename Signature>
  using Lexeme = qi::rule<Iterator, Signature>;

  Grammar() : Grammar::base_type(start) {
    using qi::_1;
    using qi::_r1;
    using qi::_val;
    using qi::eoi;
    using qi::eps;
    using qi::lit;

    logical_or_op.add(U"or", op_or)(U"OR", op_or);
    logical_and_op.add(U"and", op_and)(U"AND", op_and);
    equality_op.add(U"==", op_equal)(U"!=", op_not_equal);
    relational_op.add(U"<", op_less)(U"<=", op_less_equal)(U">", op_greater)(U">=", op_greater_equal);
    additive_op.add(U"+", op_plus)(U"-", op_minus);
    multiplicative_op.add(U"*", op_times)(U"/", op_divide);
    unary_op.add(U"+", op_positive)(U"-", op_negative)(U"not", op_not)(U"NOT", op_not);
    keywords.add(U"if")(U"IF")(U"and")(U"AND")(U"or")(U"OR")(U"not")(U"NOT")(U"$");

    // The characters that end names and words.
    terminal_token = wide::char_(L"=!<>+*/,()' ") | wide::char_(L'-');
    name_character = wide::char_ - terminal_token;

    start = expr(0u);
    expr = logical_or_expr(_r1);
    logical_or_expr = logical_and_expr(_r1) >> *(or_word > logical_and_expr(_r1));
    logical_and_expr = equality_expr(_r1) >> *(and_word > equality_expr(_r1));
    equality_expr = relational_expr(_r1) >> *(equality_op > relational_expr(_r1));
    relational_expr = additive_expr(_r1) >> *(relational_op > additive_expr(_r1));
    additive_expr = multiplicative_expr(_r1) >> *(additive_op > multiplicative_expr(_r1));
    multiplicative_expr = unary_expr(_r1) >> *(multiplicative_op > unary_expr(_r1));
    unary_expr = primary_expr(_r1) | prefixed(_r1);
    prefixed = unary_op > deeper(_r1) > unary_expr(_r1 + 1u);
    primary_expr = number | function_call(_r1) | if_expression(_r1) | channel_name | measurement_header |
                   vector_constant | symbol | group(_r1);
    group = lit('(') > deeper(_r1) > expr(_r1 + 1u) > lit(')');
    // Each nesting level is checked before it is entered.
    deeper = eps(_r1 < kMaxNestingDepth);

    // The name and the arguments are set by hand: Qi cannot tell a
    // one-member structure from its member.
    function_call =
        (identifier__[phx::bind(&ast::Identifier::name, phx::bind(&ast::FunctionCall::name, _val)) = _1] >> lit('(')) >
        deeper(_r1) > argument_list(_r1 + 1u)[phx::bind(&ast::FunctionCall::args, _val) = _1] > lit(')');
    argument_list = -(expr(_r1) % ',');
    if_expression = ((lit(L"if") | lit(L"IF")) >> lit('(')) > deeper(_r1) > expr(_r1 + 1u) > lit(',') > expr(_r1 + 1u) >
                    lit(',') > expr(_r1 + 1u) > lit(')');

    number = qi::lexeme[real > !keywords];
    symbol = identifier__[phx::bind(&ast::Symbol::name, _val) = _1];
    keyword_word = keywords >> (&terminal_token | eoi);
    identifier__ = !keyword_word >> +name_character;
    or_word = logical_or_op >> (&terminal_token | eoi);
    and_word = logical_and_op >> (&terminal_token | eoi);

    channel_name = channel_name__ >> -channel_index__;
    channel_name__ = lit('\'') > qi::lexeme[+(wide::char_ - lit('\''))] > lit('\'');
    channel_index__ = lit('[') > (qi::ulong_long % ':') > lit(']');

    measurement_header = measurement_header__[phx::bind(&ast::MeasurementHeader::name, _val) = _1];
    measurement_header__ = lit('$') > lit('{') > qi::lexeme[+(wide::char_ - wide::char_(L"{}$"))] > lit('}');

    vector_constant = vector_constant__[phx::bind(&ast::VectorConstant::values, _val) = _1];
    vector_constant__ = lit('[') > (real % ',') > lit(']');
  }

  qi::symbols<char32_t, Optoken> logical_or_op, logical_and_op, equality_op, relational_op, additive_op,
      multiplicative_op, unary_op;
  qi::symbols<char32_t> keywords;
  qi::real_parser<double, normal_real_policies> real;

  Lexeme<wchar_t()> terminal_token, name_character;
  Rule<ast::Expression()> start;
  Rule<ast::Expression(unsigned)> expr, logical_or_expr, logical_and_expr, equality_expr, relational_expr,
      additive_expr, multiplicative_expr, group;
  Rule<ast::Operand(unsigned)> unary_expr, primary_expr;
  Rule<ast::Unary(unsigned)> prefixed;
  Rule<void(unsigned)> deeper;
  Rule<ast::FunctionCall(unsigned)> function_call;
  Rule<std::list<ast::Expression>(unsigned)> argument_list;
  Rule<ast::IfExpression(unsigned)> if_expression;
  Rule<double()> number;
  Rule<ast::Symbol()> symbol;
  Lexeme<void()> keyword_word;
  Lexeme<ast::Name()> identifier__;
  Lexeme<Optoken()> or_word, and_word;
  Rule<ast::ChannelName()> channel_name;
  Rule<ast::Name()> channel_name__;
  Rule<std::vector<std::uint64_t>()> channel_index__;
  Rule<ast::MeasurementHeader()> measurement_header;
  Rule<ast::Name()> measurement_header__;
  Rule<ast::VectorConstant()> vector_constant;
  Rule<std::vector<double>()> vector_constant__;
};

}  // namespace parser

ParseResult parse(std::string_view text) {
  ParseResult result;
  if (text.size() > kMaxExpressionBytes) return result;
  const std::optional<std::u32string> points = decodeUtf8(text);
  if (!points) return result;
  const parser::Grammar grammar;
  const parser::Skipper skipper;
  parser::Iterator first = points->begin();
  const parser::Iterator last = points->end();
  try {
    const bool matched = boost::spirit::qi::phrase_parse(
        first, last, grammar, skipper, boost::spirit::qi::skip_flag::postskip, result.formula.expression);
    result.ok = matched && first == last;
  } catch (const boost::spirit::qi::expectation_failure<parser::Iterator>&) {
    result.ok = false;
  }
  if (!result.ok) result.formula = {};
  return result;
}

}  // namespace math_expr
