// One protocol line of the calibration server as a command record: the
// command numbers, the twelve record kinds and the parsed line that carries
// one of them with the line's text. Plain data; the executor gives the
// records their meaning.
#pragma once
#include <cstdint>
#include <string>
#include <variant>

namespace korva_cal {
namespace commands {

enum CMD : std::int32_t {
  VeMaSetParam_i32 = 1,
  VeMaGetParam_i32 = 2,
  VeMaSetParam_i64 = 3,
  VeMaGetParam_i64 = 4,
  VeMaSetParamStruct_str = 5,
  VeMaGetParamStruct_str = 6,
  VeMaSetParamXML_str = 7,
  VeMaGetParamXML_str = 8,
  VersionCALSERVER = 9,
  VersionAPI = 10,
  MS_WAIT = 11,
  // Made by the script task when its lines are exhausted; no line gives it.
  ScriptEnd = 12,
  PIL_GetInfo = 14,
  PIL_SwitchSet = 15,
  PIL_SwitchGet = 16,
  PIL_InterlockGet = 17,
};

struct NoCommand {
  bool operator==(const NoCommand&) const = default;
};
struct EmptyLine {
  bool operator==(const EmptyLine&) const = default;
};
// The comment's text is dropped.
struct Comment {
  bool operator==(const Comment&) const = default;
};
struct UnknownCommand {
  std::int32_t code = 0;
  bool operator==(const UnknownCommand&) const = default;
};
struct SimpleCommand {
  CMD cmd{};
  bool operator==(const SimpleCommand&) const = default;
};
template <class T>
struct CommandArg1 {
  CMD cmd{};
  T arg{};
  bool operator==(const CommandArg1&) const = default;
};
// The relay commands put their three numbers into board, id and value in
// the order of the line.
template <class T>
struct KorvaSetIntCommand {
  CMD cmd{};
  std::int32_t board = 0;
  std::int32_t id = 0;
  T value{};
  bool operator==(const KorvaSetIntCommand&) const = default;
};
// T selects a 32-bit or a 64-bit read.
template <class T>
struct KorvaGetIntCommand {
  CMD cmd{};
  std::int32_t board = 0;
  std::int32_t id = 0;
  bool operator==(const KorvaGetIntCommand&) const = default;
};
struct KorvaSetStrCommand {
  CMD cmd{};
  std::string target;
  std::string item;
  std::string value;
  bool operator==(const KorvaSetStrCommand&) const = default;
};
struct KorvaGetStrCommand {
  CMD cmd{};
  std::string target;
  std::string item;
  std::string arg;  // empty when the line has no third field
  bool operator==(const KorvaGetStrCommand&) const = default;
};

}  // namespace commands

// The alternatives' order is fixed: the answer builder and the dispatch
// switch on the index.
using CalCommandVariant = std::variant<commands::NoCommand, commands::EmptyLine, commands::Comment,
                                       commands::UnknownCommand, commands::SimpleCommand, commands::CommandArg1<int>,
                                       commands::KorvaSetIntCommand<int>, commands::KorvaSetIntCommand<std::int64_t>,
                                       commands::KorvaGetIntCommand<int>, commands::KorvaGetIntCommand<std::int64_t>,
                                       commands::KorvaSetStrCommand, commands::KorvaGetStrCommand>;

struct CalCommand {
  CalCommandVariant command;
  // The line as received without its CR and LF bytes, wherever they stood.
  std::string text;
};

}  // namespace korva_cal
