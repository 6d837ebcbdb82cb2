// The executor of one parsed protocol command, as the worker sees it, and
// the target helpers the answers and the server's own items share.
#pragma once
#include <cstdint>
#include <string>

#include "korva_cal/cal_command.h"

namespace korva_cal {

class IfKorvaCalCommandExecutor {
 public:
  virtual ~IfKorvaCalCommandExecutor() = default;
  virtual std::int32_t executeSimpleCommand(commands::CMD cmd, std::string& answer) = 0;
  virtual std::int32_t executeCommandArg1(commands::CMD cmd, std::int32_t arg, std::string& answer) = 0;
  virtual std::int32_t executeSetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                              std::int32_t value) = 0;
  virtual std::int32_t executeSetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                              std::int64_t value) = 0;
  virtual std::int32_t executeGetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                              std::string& answer) = 0;
  virtual std::int32_t executeGetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                              std::string& answer) = 0;
  virtual std::int32_t executeSetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                            const std::string& value) = 0;
  virtual std::int32_t executeGetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                            const std::string& arg, std::string& answer) = 0;
};

// The board of a target: its first "/" segment upper-cased, the leading
// letters of "BOARDID" dropped, the rest a signed decimal number; 0 when
// nothing or no whole number is left.
std::int32_t parseBoardId(const std::string& target);
// The second "/" segment, "" when there is none.
std::string targetItemSegment(const std::string& target);

}  // namespace korva_cal
