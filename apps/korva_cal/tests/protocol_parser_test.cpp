// The protocol grammar over the shared line table (the reference parser
// runs the same rows), and what the parse entry adds: the line's text and
// the log line of an unknown command.
#include "korva_cal/protocol_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cal_log.h"
#include "korva_cal/cal_logger.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace korva_cal::commands;

// Undoes the table's backslash escapes. An escaped letter without a case of its own stands for
// itself, so "\\" gives one backslash and "\#" gives "#".
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept; the size check also keeps
    // the read of the next character in range.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 'f':
        out += '\f';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x':
        // Takes two hex digits: for "\x0D" the substring "0D" gives byte 13, and i moves on to the
        // "D", which the loop's own step then passes. Without a leading hex digit std::stoi
        // throws.
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Empty fields are kept: "a\t\tb" gives "a", "" and "b". A tab inside a field has to be written as
// an escape, so rows are split first and unescaped field by field.
std::vector<std::string> splitTabs(const std::string& row) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(row.substr(start, tab - start));
  // The rest after the last tab, or the whole row when it has none, so the result holds at least
  // one field.
  fields.push_back(row.substr(start));
  return fields;
}

// The record a table row names, as the test reads it.
CalCommandVariant expected(const std::vector<std::string>& f) {
  // A missing field or one that doesn't start with a number throws, which fails the test instead
  // of comparing a made-up record. Read as 64 bits, so SetInt64 values arrive whole.
  auto n = [&](std::size_t i) { return std::stoll(f.at(i)); };
  // Evaluated only by the kinds that use it; a NoCommand or Comment row needs no third field.
  auto cmd = [&] { return static_cast<CMD>(n(2)); };
  auto i32 = [&](std::size_t i) { return static_cast<std::int32_t>(n(i)); };
  const std::string& kind = f.at(1);
  if (kind == "NoCommand") return NoCommand{};
  if (kind == "EmptyLine") return EmptyLine{};
  if (kind == "Comment") return Comment{};
  if (kind == "UnknownCommand") return UnknownCommand{0};
  if (kind == "SimpleCommand") return SimpleCommand{cmd()};
  if (kind == "CommandArg1") return CommandArg1<int>{cmd(), i32(3)};
  if (kind == "SetInt32") return KorvaSetIntCommand<int>{cmd(), i32(3), i32(4), i32(5)};
  if (kind == "SetInt64") return KorvaSetIntCommand<std::int64_t>{cmd(), i32(3), i32(4), n(5)};
  if (kind == "GetInt32") return KorvaGetIntCommand<int>{cmd(), i32(3), i32(4)};
  if (kind == "GetInt64") return KorvaGetIntCommand<std::int64_t>{cmd(), i32(3), i32(4)};
  if (kind == "SetStr") return KorvaSetStrCommand{cmd(), unescape(f.at(3)), unescape(f.at(4)), unescape(f.at(5))};
  if (kind == "GetStr") return KorvaGetStrCommand{cmd(), unescape(f.at(3)), unescape(f.at(4)), unescape(f.at(5))};
  // Fails the test without leaving the function, which must still return a record; a misspelt kind
  // is therefore reported even where the parser gave NoCommand.
  ADD_FAILURE() << "unknown kind " << kind;
  return NoCommand{};
}

std::string describe(const CalCommandVariant& record) {
  std::ostringstream out;
  // The index tells apart alternatives that print the same members, such as the 32-bit and 64-bit
  // set commands.
  out << "alternative " << record.index();
  std::visit(
      [&](const auto& r) {
        // r has a different type for each alternative, so a member it lacks makes the condition
        // false and drops the output, not the build.
        if constexpr (requires { r.cmd; }) out << " cmd " << r.cmd;
        if constexpr (requires { r.board; }) out << " board " << r.board << " id " << r.id;
        if constexpr (requires { r.value; }) out << " value '" << r.value << "'";
        if constexpr (requires { r.arg; }) out << " arg '" << r.arg << "'";
        if constexpr (requires { r.target; }) out << " target '" << r.target << "' item '" << r.item << "'";
      },
      record);
  return out.str();
}

TEST(ProtocolParser, EveryLineOfTheTableGivesItsRecord) {
  std::ifstream table(KORVA_CAL_PROTOCOL_LINES);
  ASSERT_TRUE(table) << KORVA_CAL_PROTOCOL_LINES;
  const KorvaCalProtocolParser parser;
  int rows = 0;
  for (std::string row; std::getline(table, row);) {
    // Only a "#" in the first column marks a remark; a protocol line that begins with one has to
    // escape it in the table.
    if (row.rfind('#', 0) == 0) continue;
    const std::vector<std::string> fields = splitTabs(row);
    const std::string line = unescape(fields.at(0));
    // Traces the escaped spelling, which keeps control characters readable in a failure message.
    SCOPED_TRACE(fields.at(0));
    const CalCommand parsed = parser.parse(line);
    const CalCommandVariant want = expected(fields);
    EXPECT_EQ(parsed.command, want) << "got " << describe(parsed.command) << ", want " << describe(want);
    ++rows;
  }
  // A table of nothing but remarks would otherwise pass without a single comparison.
  EXPECT_GT(rows, 0) << "the table is empty";
}

TEST(ProtocolParser, TextIsTheLineWithoutItsCarriageReturnsAndLineFeeds) {
  const KorvaCalProtocolParser parser;
  const struct {
    const char* line;
    const char* text;
  } cases[] = {
      {" VersionCALSERVER \r\n", " VersionCALSERVER "},
      {"VeMaSetParamStruct_str;a;b;x\ry\n", "VeMaSetParamStruct_str;a;b;xy"},
      {"bar", "bar"},
      {"\r\n\r", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parser.parse(c.line).text, c.text) << c.line;
}

TEST(ProtocolParser, AnUnknownLineIsLoggedAsReceivedAndOthersAreNot) {
  CalLog log;
  const KorvaCalProtocolParser parser;
  // Differs from the known command on the next line only by its semicolon.
  parser.parse("VersionAPI;\r\n");
  parser.parse("VersionAPI\r\n");
  parser.parse("// fine");
  parser.parse(" \f");  // blank for the grammar but not empty: no command, nothing left over
  // The line ends as the logs show control bytes.
  EXPECT_EQ(log.find("Invalid command received "),
            std::vector<std::string>{"Invalid command received VersionAPI;\\x0D\\x0A"});
}

TEST(ProtocolParser, TheNameTableHoldsEachNameOnce) {
  const auto& table = commandNameTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = i + 1; j < table.size(); ++j) EXPECT_NE(table[i].first, table[j].first);
}

}  // namespace
}  // namespace korva_cal_test

namespace korva_cal_test {
namespace {

// What the logs show of received bytes: printable text as it is, every
// other byte as \xHH, UTF-8 taken only when well formed and printable.
TEST(LogText, ReceivedBytesAreShownPrintable) {
  // std::string rather than const char*, since one case holds a zero byte and needs its explicit
  // length. Literals are split after a hex escape where the next character, such as "C" or "1",
  // would be read as another hex digit.
  const struct {
    std::string received;
    std::string shown;
  } cases[] = {
      {"VeMaGetParam_i32;0;CMD_ACT_SAMPLE_COUNT", "VeMaGetParam_i32;0;CMD_ACT_SAMPLE_COUNT"},
      {"back\\slash \"quoted\" ~", "back\\slash \"quoted\" ~"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[2J\t\x7F\r\n", "\\x1B[2J\t\\x7F\\x0D\\x0A"},
      {"25 \xC2\xB0"
       "C \xE2\x82\xAC \xF0\x9F\x98\x80",
       "25 \xC2\xB0"
       "C \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC2\x9B"
       "1m",
       "\\xC2\\x9B1m"},  // a C1 control written as UTF-8
      {"\x9B"
       "1m",
       "\\x9B1m"},                                              // the 8-bit control sequence introducer
      {"\xC0\xAF \xED\xA0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},  // overlong, surrogate
      {"cut \xE2\x82", "cut \\xE2\\x82"},                       // a sequence the line ends in
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // past U+10FFFF
  };
  // The trace shows the printable form, so a failure doesn't send raw control bytes to the
  // terminal.
  for (const auto& c : cases) EXPECT_EQ(printableLogText(c.received), c.shown) << c.shown;
}

}  // namespace
}  // namespace korva_cal_test
