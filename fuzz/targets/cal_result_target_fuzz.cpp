// Fuzzes the calibration server's reading of a result query's target
// against the device library's target grammar: the server takes a first
// segment as a board exactly where the library's grammar takes it as one,
// with the same board number, and takes no target of more than two
// segments or without a channel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ApiStrCommandsCheck.h"
#include "FuzzTargetSystem.h"
#include "korva_cal/result_target.h"
#include "vmpxi_api_codes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  korva_fuzz::setUpTargetSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  const auto parsed = korva_cal::parseResultTarget(target);
  const std::size_t slash = target.find('/');
  const bool twoSegments =
      slash != std::string::npos && slash + 1 < target.size() && target.find('/', slash + 1) == std::string::npos;
  if (!twoSegments) {
    if (parsed) std::abort();
    return 0;
  }
  // A channel keyword the library knows behind the same first segment: its
  // grammar decides on the first segment alone. A board number it takes is
  // then checked against the system (100030, 100005 here), never refused
  // as an unknown target.
  TargetInfo board;
  TargetInfo channel;
  const int code = parseStructTarget((target.substr(0, slash) + "/ai0").c_str(), &board, &channel, nullptr);
  // A check fails only behind the board keyword; a board the grammar took
  // is the "boardid" row's (not "boardidall").
  const bool refused = code == ERR_TARGET_UNKNOWN || code == ERR_PARAM_INVALID;
  const bool libraryTakesBoard = !refused && (code != 0 || board.keyword == "boardid");
  if (parsed.has_value() != libraryTakesBoard) std::abort();
  if (parsed && parsed->channel != target.substr(slash + 1)) std::abort();
  if (parsed && code == 0 && parsed->board != board.nNo) std::abort();
  return 0;
}
