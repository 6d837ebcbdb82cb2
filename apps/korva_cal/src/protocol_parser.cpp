// The protocol grammar as a small recursive-descent matcher. Each rule
// works on a cursor copy, so a rule that fails part-way leaves nothing
// behind; whitespace is skipped before every token, never inside one.
#include "korva_cal/protocol_parser.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "korva_cal/cal_logger.h"

namespace korva_cal {
namespace {

using namespace commands;

bool isGrammarSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == ' '; }
// The blank-line test leaves out the form feed.
bool isBlank(unsigned char c) { return c == 9 || c == 10 || c == 11 || c == 13 || c == ' '; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAlnum(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int hexDigit(unsigned char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool isNameByte(unsigned char c) { return isAlnum(c) || c == '_' || c == '/'; }
bool isArgByte(unsigned char c) { return isNameByte(c) || c == '.' || c == ':' || c == '\\'; }
bool isXPathByte(unsigned char c) {
  static constexpr std::string_view extra = "_/[]\"'@=().*:";
  return isAlnum(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

class SpiritParser {
 public:
  // The record of the first rule that matches and where it ended, or none.
  std::optional<std::pair<CalCommandVariant, std::size_t>> match(std::string_view line) const;

 private:
  // A position in the line; every token first skips grammar whitespace.
  struct Cursor {
    std::string_view line;
    std::size_t pos = 0;

    void skip() {
      while (pos < line.size() && isGrammarSpace(static_cast<unsigned char>(line[pos]))) ++pos;
    }
    bool lit(std::string_view text) {
      skip();
      if (line.substr(pos, text.size()) != text) return false;
      pos += text.size();
      return true;
    }
    bool sep() { return lit(";"); }
    std::optional<std::int32_t> integer() {
      skip();
      std::size_t at = pos;
      bool negative = false;
      if (at < line.size() && (line[at] == '+' || line[at] == '-')) negative = line[at++] == '-';
      const std::size_t first = at;
      std::int64_t value = 0;
      const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
      while (at < line.size() && isDigit(static_cast<unsigned char>(line[at]))) {
        value = value * 10 + (line[at++] - '0');
        if (value > limit) return std::nullopt;
      }
      if (at == first) return std::nullopt;
      pos = at;
      return static_cast<std::int32_t>(negative ? -value : value);
    }
    // One or more hexadecimal digits at pos, at most 32 bits of value.
    std::optional<std::uint32_t> hexDigits() {
      std::size_t at = pos;
      std::uint64_t value = 0;
      while (at < line.size() && hexDigit(static_cast<unsigned char>(line[at])) >= 0) {
        value = value * 16 + static_cast<std::uint64_t>(hexDigit(static_cast<unsigned char>(line[at++])));
        if (value > 0xFFFFFFFFull) return std::nullopt;
      }
      if (at == pos) return std::nullopt;
      pos = at;
      return static_cast<std::uint32_t>(value);
    }
    // "0x" and hexadecimal digits as a bit pattern, else a decimal INT.
    std::optional<std::int32_t> intVal() {
      skip();
      if (line.substr(pos, 2) == "0x") {
        Cursor hex{line, pos + 2};
        if (auto value = hex.hexDigits()) {
          pos = hex.pos;
          return static_cast<std::int32_t>(*value);
        }
      }
      return integer();
    }
    // Hexadecimal with or without "0x"; a "0x" without digits fails.
    std::optional<std::int32_t> hexNum() {
      skip();
      Cursor hex{line, pos};
      if (line.substr(pos, 2) == "0x") hex.pos += 2;
      auto value = hex.hexDigits();
      if (!value) return std::nullopt;
      pos = hex.pos;
      return static_cast<std::int32_t>(*value);
    }
    std::optional<std::int32_t> commandName() {
      skip();
      const std::string_view rest = line.substr(pos);
      std::size_t longest = 0;
      std::optional<std::int32_t> code;
      for (const auto& [name, value] : commandNameTable()) {
        if (name.size() > longest && rest.substr(0, name.size()) == name) {
          longest = name.size();
          code = static_cast<std::int32_t>(value);
        }
      }
      pos += longest;
      return code;
    }
    std::optional<std::string> text(bool (*accepts)(unsigned char)) {
      skip();
      std::size_t at = pos;
      while (at < line.size() && accepts(static_cast<unsigned char>(line[at]))) ++at;
      if (at == pos) return std::nullopt;
      std::string field(line.substr(pos, at - pos));
      pos = at;
      return field;
    }
    // Everything up to a carriage return, blanks and ";" included.
    std::optional<std::string> value() {
      return text([](unsigned char c) { return c != '\r'; });
    }
  };

  using Rule = std::function<std::optional<CalCommandVariant>(Cursor&)>;
  static std::vector<Rule> makeRules();

  std::vector<Rule> rules_ = makeRules();
};

std::vector<SpiritParser::Rule> SpiritParser::makeRules() {
  // A set line with a command name or two hexadecimal numbers.
  auto setInt32 = [](std::string_view keyword, bool named) -> Rule {
    return [keyword, named](Cursor& c) -> std::optional<CalCommandVariant> {
      if (!c.lit(keyword) || !c.sep()) return std::nullopt;
      auto board = c.integer();
      if (!board || !c.sep()) return std::nullopt;
      auto id = named ? c.commandName() : c.hexNum();
      if (!id || !c.sep()) return std::nullopt;
      auto value = named ? c.intVal() : c.hexNum();
      if (!value) return std::nullopt;
      return KorvaSetIntCommand<int>{VeMaSetParam_i32, *board, *id, *value};
    };
  };
  auto getInt = [](std::string_view keyword, CMD cmd, bool named, auto record) -> Rule {
    return [keyword, cmd, named](Cursor& c) -> std::optional<CalCommandVariant> {
      if (!c.lit(keyword) || !c.sep()) return std::nullopt;
      auto board = c.integer();
      if (!board || !c.sep()) return std::nullopt;
      auto id = named ? c.commandName() : c.hexNum();
      if (!id) return std::nullopt;
      return decltype(record){cmd, *board, *id};
    };
  };
  // Target and item of a string command, with the byte sets of the form.
  auto stringFields = [](Cursor& c, std::string_view keyword,
                         bool (*accepts)(unsigned char)) -> std::optional<std::pair<std::string, std::string>> {
    if (!c.lit(keyword) || !c.sep()) return std::nullopt;
    auto target = c.text(accepts);
    if (!target || !c.sep()) return std::nullopt;
    auto item = c.text(accepts);
    if (!item) return std::nullopt;
    return std::pair{*target, *item};
  };
  auto simple = [](std::string_view keyword, CMD cmd) -> Rule {
    return [keyword, cmd](Cursor& c) -> std::optional<CalCommandVariant> {
      if (!c.lit(keyword)) return std::nullopt;
      return SimpleCommand{cmd};
    };
  };

  return {
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("//")) return std::nullopt;
        while (c.pos < c.line.size() && c.line[c.pos] != '\r') ++c.pos;
        return Comment{};
      },
      setInt32("VeMaSetParam_i32", true),
      setInt32("VeMaSetParam_i32", false),
      getInt("VeMaGetParam_i32", VeMaGetParam_i32, true, KorvaGetIntCommand<int>{}),
      getInt("VeMaGetParam_i32", VeMaGetParam_i32, false, KorvaGetIntCommand<int>{}),
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("VeMaSetParam_i64") || !c.sep()) return std::nullopt;
        auto board = c.integer();
        if (!board || !c.sep()) return std::nullopt;
        auto id = c.commandName();
        if (!id || !c.sep()) return std::nullopt;
        auto value = c.intVal();
        if (!value) return std::nullopt;
        return KorvaSetIntCommand<std::int64_t>{VeMaSetParam_i64, *board, *id, *value};
      },
      getInt("VeMaGetParam_i64", VeMaGetParam_i64, true, KorvaGetIntCommand<std::int64_t>{}),
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaSetParamStruct_str", isNameByte);
        if (!fields || !c.sep()) return std::nullopt;
        auto value = c.value();
        if (!value) return std::nullopt;
        return KorvaSetStrCommand{VeMaSetParamStruct_str, fields->first, fields->second, *value};
      },
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaSetParamStruct_str", isNameByte);
        if (!fields) return std::nullopt;
        return KorvaSetStrCommand{VeMaSetParamStruct_str, fields->first, fields->second, ""};
      },
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaGetParamStruct_str", isNameByte);
        if (!fields || !c.sep()) return std::nullopt;
        auto arg = c.text(isArgByte);
        if (!arg) return std::nullopt;
        return KorvaGetStrCommand{VeMaGetParamStruct_str, fields->first, fields->second, *arg};
      },
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaGetParamStruct_str", isNameByte);
        if (!fields) return std::nullopt;
        Cursor after = c;
        if (after.sep()) c = after;
        return KorvaGetStrCommand{VeMaGetParamStruct_str, fields->first, fields->second, ""};
      },
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaSetParamXML_str", isXPathByte);
        if (!fields || !c.sep()) return std::nullopt;
        auto value = c.value();
        if (!value) return std::nullopt;
        return KorvaSetStrCommand{VeMaSetParamXML_str, fields->first, fields->second, *value};
      },
      [stringFields](Cursor& c) -> std::optional<CalCommandVariant> {
        auto fields = stringFields(c, "VeMaGetParamXML_str", isXPathByte);
        if (!fields) return std::nullopt;
        return KorvaGetStrCommand{VeMaGetParamXML_str, fields->first, fields->second, ""};
      },
      setInt32("SetParam_i32", true),
      simple("VersionCALSERVER", VersionCALSERVER),
      simple("VersionAPI", VersionAPI),
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("MS_WAIT")) return std::nullopt;
        auto wait = c.integer();
        if (!wait) return std::nullopt;
        return CommandArg1<int>{MS_WAIT, *wait};
      },
      simple("PIL_GetInfo", PIL_GetInfo),
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("PIL_SwitchSet") || !c.sep()) return std::nullopt;
        auto card = c.integer();
        if (!card || !c.sep()) return std::nullopt;
        auto bit = c.integer();
        if (!bit || !c.sep()) return std::nullopt;
        auto state = c.integer();
        if (!state) return std::nullopt;
        return KorvaSetIntCommand<int>{PIL_SwitchSet, *card, *bit, *state};
      },
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("PIL_SwitchGet") || !c.sep()) return std::nullopt;
        auto card = c.integer();
        if (!card || !c.sep()) return std::nullopt;
        auto bit = c.integer();
        if (!bit) return std::nullopt;
        return KorvaGetIntCommand<int>{PIL_SwitchGet, *card, *bit};
      },
      [](Cursor& c) -> std::optional<CalCommandVariant> {
        if (!c.lit("PIL_InterlockGet") || !c.sep()) return std::nullopt;
        auto card = c.integer();
        if (!card) return std::nullopt;
        return CommandArg1<int>{PIL_InterlockGet, *card};
      },
  };
}

std::optional<std::pair<CalCommandVariant, std::size_t>> SpiritParser::match(std::string_view line) const {
  for (const Rule& rule : rules_) {
    Cursor cursor{line, 0};
    if (auto record = rule(cursor)) return std::pair{std::move(*record), cursor.pos};
  }
  return std::nullopt;
}

KorvaCalProtocolParser::KorvaCalProtocolParser() : grammar_(std::make_shared<const SpiritParser>()) {}

KorvaCalProtocolParser::~KorvaCalProtocolParser() = default;

CalCommand KorvaCalProtocolParser::parse(const std::string& line) const {
  CalCommand result;
  if (std::all_of(line.begin(), line.end(), [](char c) { return isBlank(static_cast<unsigned char>(c)); })) {
    result.command = EmptyLine{};
  } else {
    std::size_t end = 0;
    if (auto matched = grammar_->match(line)) {
      result.command = std::move(matched->first);
      end = matched->second;
    }
    while (end < line.size() && isGrammarSpace(static_cast<unsigned char>(line[end]))) ++end;
    if (end < line.size()) {
      CAL_LOG(info) << "Invalid command received " << printableLogText(line);
      result.command = UnknownCommand{0};
    }
  }
  result.text.reserve(line.size());
  for (char c : line)
    if (c != '\r' && c != '\n') result.text.push_back(c);
  return result;
}

}  // namespace korva_cal
