// The calibration protocol's parser: one line in, one command record out.
// The grammar tries its rules in a fixed order from the start of the line;
// a line that fits none, or leaves bytes behind the rule that fit, is an
// unknown command. Parsing keeps no state between lines.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korva_cal/cal_command.h"

namespace korva_cal {

// The command names the numeric commands accept, name to code, in the
// protocol's table order. Two names share 1075.
const std::vector<std::pair<std::string_view, std::uint32_t>>& commandNameTable();

// The grammar: the rules and the command-name table, built once and only
// read afterwards, so one object may serve any number of lines.
class SpiritParser;

class KorvaCalProtocolParser {
 public:
  KorvaCalProtocolParser();
  ~KorvaCalProtocolParser();
  KorvaCalProtocolParser(const KorvaCalProtocolParser&) = default;
  KorvaCalProtocolParser& operator=(const KorvaCalProtocolParser&) = default;

  // Never throws for a bad line: it comes back as UnknownCommand (logged
  // as "Invalid command received " with the line).
  CalCommand parse(const std::string& line) const;

 private:
  std::shared_ptr<const SpiritParser> grammar_;
};

}  // namespace korva_cal
