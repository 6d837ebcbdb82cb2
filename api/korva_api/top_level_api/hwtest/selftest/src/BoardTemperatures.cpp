/*
 * Gathers temperature texts per board and decides whether two of them lie far enough apart to
 * relax limits. The values stay text throughout: two come from the string parameter calls, the
 * third from the base EEPROM document. What cannot be obtained becomes kTemperatureUnread, so the
 * callback runs three times per board even when reads fail. The comparison later parses the texts,
 * and the placeholder fails that parse.
 */
#include "BoardTemperatures.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <memory>
#include <pugixml.hpp>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "TraceResultLog.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr float kTempDiffThreshold = 10.0f;

std::string rtrim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// The calibration temperature of the base EEPROM document, up to its
// "deg".
int readCalibrationTemperature(int board, std::string& text) {
  // Set before the first early return, so the caller has a storable text whichever error comes
  // back.
  text = kTemperatureUnread;
  const auto facets = getBoardMgr().isValidBoard(board) ? getBoardMgr().part<BoardFacetAccess>(board) : nullptr;
  const std::shared_ptr<pugi::xml_document> eeprom = facets ? facets->getBaseE2PromXML() : nullptr;
  if (!eeprom) return ERROR_XML_FILE_NOT_FOUND;
  const pugi::xml_node node = eeprom->document_element().first_element_by_path("BoardInfo/BaseCal/BaseBoardTemp");
  if (!node) return ERROR_XML_PATH_NOT_FOUND;
  text = rtrim(node.text().get());
  const std::size_t deg = text.find("deg");
  if (deg != std::string::npos) text.erase(deg);
  return ERR_NONE;
}

}  // namespace

// A false return may still have changed value: "12abc" writes 12 and then fails because parsing
// stopped before the end.
bool parseWholeFloat(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [last, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && last == end;
}

int readBoardTemperatures(int boardNo, const std::function<void(int, const char*, const std::string&)>& store) {
  std::vector<std::int32_t> boards;
  expandBoardList(boards, boardNo, 0);
  int result = ERR_NONE;
  for (const int b : boards) {
    for (const char* name : {"BaseTemp", "ConTemp"}) {
      std::string text;
      const int rc = korva_trace::logResult(InternalGetParamStruct_str(fmt::format("BoardId{}", b), name, text));
      store(b, name, rc == ERR_NONE ? text : std::string(kTemperatureUnread));
      result = mergeErrorCode(result, rc);
    }
    std::string cal;
    result = mergeErrorCode(result, readCalibrationTemperature(b, cal));
    store(b, "CalTemp", cal);
  }
  return result;
}

bool temperaturesCallForWiderLimits(const std::string& base, const std::string& cal) {
  float b = 0.0f, c = 0.0f;
  if (!parseWholeFloat(base, b) || !parseWholeFloat(cal, c)) return false;
  // The threshold itself counts, in both directions: with a calibration of 25, a base of 35 or 15
  // gives true, 34 gives false.
  return c - kTempDiffThreshold >= b || b >= c + kTempDiffThreshold;
}
