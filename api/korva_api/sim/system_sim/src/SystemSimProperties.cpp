// The simulator's API property "api/KorvaSystemSim/1WireDevice".
#include <strings.h>

#include <charconv>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "ApiStrCommandsCheck.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {

namespace {

// "BoardId0/AI1" gives {"BoardId0", "AI1"}. A text without a slash, even an empty one, gives
// exactly one piece, so the caller may read the first piece unchecked.
std::vector<std::string> splitAtSlash(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (true) {
    const std::size_t slash = text.find('/', begin);
    pieces.push_back(text.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin));
    if (slash == std::string::npos) return pieces;
    begin = slash + 1;
  }
}

// "<prefix><decimal>" with the prefix compared without regard to case.
bool prefixedNumber(const std::string& piece, const char* prefix, int& number) {
  const std::size_t n = std::char_traits<char>::length(prefix);
  // The piece must be longer than the prefix, so a bare "AI" is refused before any digits are
  // looked for.
  if (piece.size() <= n || ::strncasecmp(piece.c_str(), prefix, n) != 0) return false;
  const char* end = piece.data() + piece.size();
  const auto [stop, ec] = std::from_chars(piece.data() + n, end, number);
  // Parsing has to consume the whole rest: "AI12" gives 12, while "AI12x" stops early and is
  // refused.
  return ec == std::errc{} && stop == end;
}

}  // namespace

int setSystemSim1WireDevice(const std::string& cmd, const std::string& mode) {
  const std::vector<std::string> pieces = splitAtSlash(cmd);
  KorvaSystemSim& system = systemSimulator();
  // A command without a slash names no board and channel; it is taken as a policy setting.
  if (pieces.size() == 1) return system.setAcqPolicy(cmd, mode);
  int board = 0, channel = 0;
  if (!prefixedNumber(pieces[0], "BoardId", board) || !prefixedNumber(pieces[1], "AI", channel))
    return ERR_PARAM_INVALID;
  // The board must be checked before its host is asked for the channel count.
  const int check = checkBoardIndex(board);
  if (check > 0) return check;
  if (channel < 0 || channel >= system.boardHost(board).aiChannelCount()) return ERR_AI_CHANNEL_NOT_VALID;
  // This test ignores case and only picks the route; the adapter lookup itself compares names
  // exactly.
  const bool adapter = mode.size() >= 3 && strncasecmp(mode.c_str(), "KAD", 3) == 0;
  const std::int32_t result =
      adapter ? system.setOneWireAdapter(board, channel, mode) : system.setTEDSEEPROMFromXML(board, channel, mode);
  if (result == ApiSuccess) return 0;
  return result == ApiInvalidValue ? ERR_PARAM_INVALID : ERR_AI_CHANNEL_NOT_VALID;
}

}  // namespace sim
