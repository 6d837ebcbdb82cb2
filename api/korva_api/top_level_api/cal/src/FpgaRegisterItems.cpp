// The raw register reads of the FPGA target.
#include "FpgaRegisterItems.h"

#include <cctype>
#include <memory>
#include <string_view>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "BoardAdapters.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"

namespace {

// The offset text: 1 to 4 hexadecimal digits after an optional "0x"/"0X",
// nothing else.
bool parseRegisterOffset(std::string_view text, std::uint32_t& offset) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty() || text.size() > 4) return false;
  std::uint32_t value = 0;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u)) return false;
    value = value * 16 + static_cast<std::uint32_t>(std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10);
  }
  offset = value;
  return true;
}

// "Bar<bar>", ignoring case: the row that matched the item by prefix also
// sees "Bar17/...", which names no BAR of its own.
bool namesBar(std::string_view word, std::uint32_t bar) {
  return word.size() == 4 && (word[0] == 'B' || word[0] == 'b') && (word[1] == 'A' || word[1] == 'a') &&
         (word[2] == 'R' || word[2] == 'r') && word[3] == static_cast<char>('0' + bar);
}

template <std::uint32_t Bar>
int getBarRegister(const TargetInfo& target, const TargetInfo&, const char* item, std::string& value) {
  return GetBarRegister_Str(target.nNo, item, Bar, value);
}

}  // namespace

int GetBarRegister_Str(int nBoardNo, const char* item, std::uint32_t bar, std::string& value) {
  const std::shared_ptr<BoardIdentity> board = getBoardMgr().part<BoardIdentity>(nBoardNo);
  if (!item) return ERR_PARAM_INVALID;
  const std::string_view text(item);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos) return ERR_PARAM_INVALID;
  std::uint32_t offset = 0;
  if (!namesBar(text.substr(0, slash), bar) || !parseRegisterOffset(text.substr(slash + 1), offset))
    return ERR_PARAM_INVALID;
  if (offset % 4 != 0) return ERR_PARAM_INVALID;
  // A register beyond the mapped BAR is not read.
  if (!korva_dispatch::registerInsideBar(korva_dispatch::deviceBarSize(bar), offset)) return ERR_PARAM_INVALID;
  std::uint32_t content = 0;
  if (const int rc = board->readRegister(bar, offset, content)) return rc;
  value = std::to_string(content);
  return ERR_NONE;
}

void registerFpgaRegisterProperties(PropertyTableBuilder& tables) {
  static constexpr PropertyTableEntry kRows[] = {
      {kNoCall, callSpec(&getBarRegister<0>), "Bar0", kMatchPrefix},
      {kNoCall, callSpec(&getBarRegister<1>), "Bar1", kMatchPrefix},
      {kNoCall, callSpec(&getBarRegister<2>), "Bar2", kMatchPrefix},
  };
  tables.add(TargetKind::FPGA, kRows);
}
