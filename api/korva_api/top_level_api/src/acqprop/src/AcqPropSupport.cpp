// The shared look-ups, checks and readers of the acquisition handlers.
#include "AcqPropSupport.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "AcqValueNames.h"
#include "BoardDocuments.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"

namespace acqprop {

std::shared_ptr<Prop::Board> boardModel(int board) {
  KorvaBoardMgr& manager = getBoardMgr();
  if (!validBoard(board)) return nullptr;
  const auto object = manager.part<BoardDocuments>(board);
  return object ? object->getPropBoard() : nullptr;
}

const Prop::Property* acqProperty(int board, std::string_view name) {
  const std::shared_ptr<Prop::Board> model = boardModel(board);
  return model ? model->findAcqProperty(name) : nullptr;
}

const Prop::Property* sectionProperty(int board, std::string_view section, std::string_view name) {
  const std::shared_ptr<Prop::Board> model = boardModel(board);
  return model ? model->findSectionProperty(section, name) : nullptr;
}

const Prop::Property* timingProperty(int board, std::string_view name) {
  const std::shared_ptr<Prop::Board> model = boardModel(board);
  return model ? model->findAcqTimingProperty(name) : nullptr;
}

bool listHolds(const Prop::Property& property, uint32_t code) {
  return Prop::indexOf(property.values, Prop::ValueVariant(code)) >= 0;
}

bool listHoldsFloat(const Prop::Property& property, float value) {
  for (const Prop::IDElement& element : property.values) {
    const int32_t tag = element.value.tag();
    if (tag == Prop::ValueVariant::Float && element.value.asFloat() == value) return true;
    if (tag == Prop::ValueVariant::UInt && static_cast<double>(element.value.asUInt()) == static_cast<double>(value)) {
      return true;
    }
  }
  return false;
}

namespace {

double limitOf(const Prop::ValueVariant& attribute) {
  if (!attribute.isText()) return 0.0;
  const std::string text = attribute.toString();
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() || !std::isfinite(value) ? 0.0 : value;
}

}  // namespace

Limits checkLimits(const Prop::Property& property, double value) {
  const Prop::ValueVariant* low = property.findAttribute("ProgMin");
  const Prop::ValueVariant* high = property.findAttribute("ProgMax");
  if (!low || !high) return Limits::Missing;
  if (value < limitOf(*low)) return Limits::TooLow;
  if (value > limitOf(*high)) return Limits::TooHigh;
  return Limits::Inside;
}

bool isNotUsed(float stored) {
  return std::isfinite(stored) && stored >= 0.0f && stored < 4294967296.0f &&
         static_cast<uint32_t>(static_cast<int64_t>(stored)) == kNotUsed;
}

bool readDecimal(const char* text, uint32_t& value) {
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || number < 0 || number > 0xFFFFFFFFll) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

bool readSignedDecimal(const char* text, uint32_t& value) {
  if (!text) return false;
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || number < std::numeric_limits<int32_t>::min() ||
      number > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  value = static_cast<uint32_t>(static_cast<int32_t>(number));
  return true;
}

bool readWholeNumber(const char* text, double& value) {
  if (!text) return false;
  char* end = nullptr;
  const double number = std::strtod(text, &end);
  if (end == text || !std::isfinite(number)) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
  if (*end != '\0') return false;
  value = number;
  return true;
}

bool readLeadingNumber(const char* text, float& value) {
  if (!text) return false;
  char* end = nullptr;
  const float number = std::strtof(text, &end);
  if (end == text || !std::isfinite(number)) return false;
  value = number;
  return true;
}

uint32_t wordCode(const char* text, uint32_t kind) { return getAcqValueCode(text, kind); }

std::string codeName(uint32_t stored, uint32_t kind) { return getAcqValueName(stored, kind); }

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

const RouteLine* findRouteLine(std::string_view keyword) {
  static constexpr RouteLine kLines[] = {
      {"TRIG", 8, true, [](BOARD_SIG_ROUTING& r) { return r.Trig; }},
      {"TRIG_IN", 8, false, [](BOARD_SIG_ROUTING& r) { return r.TrigIn; }},
      {"TRIG_OUT", 8, false, [](BOARD_SIG_ROUTING& r) { return r.TrigOut; }},
      {"SYNC_OUT", 8, false, [](BOARD_SIG_ROUTING& r) { return r.SyncOut; }},
      {"Star", 13, true, [](BOARD_SIG_ROUTING& r) { return r.Star; }},
      {"LBR", 8, true, [](BOARD_SIG_ROUTING& r) { return r.Lbr; }},
      {"ExtSync", 32, false, [](BOARD_SIG_ROUTING& r) { return r.ExtSync; }},
      {"StarHub", 0, true, [](BOARD_SIG_ROUTING& r) { return &r.StarHub; }},
      {"AUX", 0, true, [](BOARD_SIG_ROUTING& r) { return &r.Aux; }},
      {"AcqSync", 0, true, [](BOARD_SIG_ROUTING& r) { return &r.AcqSync; }},
      {"AcqStart", 0, true, [](BOARD_SIG_ROUTING& r) { return &r.AcqStart; }},
      {"AcqClk", 0, true, [](BOARD_SIG_ROUTING& r) { return &r.AcqClk; }},
      {"CLK1OUT", 0, false, [](BOARD_SIG_ROUTING& r) { return &r.Clk1Out; }},
      {"IRIG_IO", 0, false, [](BOARD_SIG_ROUTING& r) { return &r.IrigIO; }},
  };
  for (const RouteLine& line : kLines) {
    if (sameText(keyword, line.keyword)) return &line;
  }
  return nullptr;
}

}  // namespace acqprop
