// The maker's sensor adapters.
#include "KADData.h"

#include <fmt/core.h>
#include <strings.h>

#include <array>
#include <sstream>
#include <stdexcept>

#include "KorvaTEDSParserMgr.h"
#include "TEDSImageCodec.h"

namespace {

constexpr std::uint32_t kMaker = 83;
constexpr std::uint32_t kAdapterTemplate = 30;
constexpr std::uint32_t kAnyVersion = 0;

struct AdapterType {
  const char* name;
  std::uint32_t model;
  std::uint32_t version;  // kAnyVersion: every version number
  std::int32_t mode;      // -1: none
};

// Index = type code - 1.
constexpr std::array<AdapterType, 44> kTypes{{
    {"UNKNOWN KAD", 0, kAnyVersion, -1},
    {"KAD-BR-TH-K", 1, 1, 13},
    {"KAD-BR-TH-J", 2, 1, 14},
    {"KAD-BR-TH-T", 3, 1, 15},
    {"KAD-BR-ACC", 4, 1, 16},
    {"KAD-BR-ACC-S1", 4, 2, 17},
    {"KAD-V-ACC", 5, 1, 18},
    {"KAD-V-ACC-S1", 5, 2, 19},
    {"KAD-BR-V-200", 6, 1, 20},
    {"KAD-BR-V-200", 6, 2, 57},
    {"KAD-BR-RTD", 7, kAnyVersion, 34},
    {"KAD-V-RTD", 8, kAnyVersion, 35},
    {"KAD-BR-CH-50", 10, 1, 21},
    {"KAD-BR-CH-50-L-S1", 10, 2, 22},
    {"KAD-BR-CH-50-L-S2", 10, 3, 23},
    {"KAD-V-CHA-50", 12, kAnyVersion, 24},
    {"KAD-BR-TH-E", 35, 1, 26},
    {"KAD-BR-TH-N", 36, 1, 27},
    {"KAD-BR-TH-R", 37, 1, 28},
    {"KAD-BR-TH-S", 38, 1, 29},
    {"KAD-BR-TH-B", 39, 1, 30},
    {"KAD-BR-TH-L", 40, 1, 31},
    {"KAD-BR-TH-C", 41, 1, 32},
    {"KAD-BR-TH-U", 42, 1, 33},
    {"KAD-BR-CH-100", 46, kAnyVersion, 25},
    {"KAD2-250R-20mA", 51, kAnyVersion, -1},
    {"KAD2-LVDT", 52, kAnyVersion, 36},
    {"KAD2-STG-5V", 53, 1, -1},
    {"KAD2-STG-10V", 53, 2, -1},
    {"KAD2-TH-K", 1, 2, 37},
    {"KAD2-TH-J", 2, 2, 38},
    {"KAD-TH-T", 3, 2, 39},
    {"KAD2-TH-E", 35, 2, 40},
    {"KAD2-TH-N", 36, 2, 41},
    {"KAD2-TH-R", 37, 2, 42},
    {"KAD2-TH-S", 38, 2, 43},
    {"KAD2-TH-B", 39, 2, 44},
    {"KAD2-TH-L", 40, 2, 45},
    {"KAD2-TH-C", 41, 2, 46},
    {"KAD2-TH-U", 42, 2, 47},
    {"KAD2-CH-5", 54, kAnyVersion, 48},
    {"KAD2-CH-100", 55, kAnyVersion, 49},
    {"KAD2-V-600", 56, kAnyVersion, 53},
    {"KAD2-ACC", 57, kAnyVersion, 59},
}};

bool inRange(std::int32_t code, std::int32_t low, std::int32_t high) { return code >= low && code <= high; }

// The type code of a model of the maker (1..57): the entry of the model and
// version, 1 for a version or a model the table does not list.
std::int32_t typeOf(std::uint32_t model, std::uint32_t version) {
  for (std::size_t i = 1; i < kTypes.size(); ++i) {
    const AdapterType& type = kTypes[i];
    if (type.model == model && (type.version == kAnyVersion || type.version == version))
      return static_cast<std::int32_t>(i + 1);
  }
  return 1;
}

}  // namespace

void KADData::reset() {
  type_ = 0;
  min_ = {};
  max_ = {};
}

bool KADData::isThermocouple() const {
  return inRange(type_, 2, 4) || inRange(type_, 17, 24) || inRange(type_, 30, 40);
}

bool KADData::isVoltage() const { return inRange(type_, 5, 10) || type_ == 27 || type_ == 43 || type_ == 44; }

bool KADData::isCharge() const { return inRange(type_, 13, 16) || type_ == 25 || type_ == 41 || type_ == 42; }

std::int32_t KADData::getPreferredMode() const {
  if (!inRange(type_, 1, static_cast<std::int32_t>(kTypes.size()))) return -1;
  return kTypes[static_cast<std::size_t>(type_ - 1)].mode;
}

const char* getKADTypeName(std::int32_t code) {
  if (!inRange(code, 1, static_cast<std::int32_t>(kTypes.size()))) return "UNKNOWN TEDS OR KAD";
  return kTypes[static_cast<std::size_t>(code - 1)].name;
}

bool KADDecoder::decodeKADType(const std::shared_ptr<KADData>& data, const TEDSDescription& description) const {
  if (description.manufacturerId != kMaker || description.modelNumber < 1 || description.modelNumber > 57) {
    data->setKADType(0);
    return false;
  }
  data->setKADType(typeOf(description.modelNumber, description.versionNumber));
  return true;
}

bool KADDecoder::decode(const std::shared_ptr<KADData>& data, const rompagedata_t& image) const {
  if (!KorvaTEDSParserMgr::exists()) throw std::runtime_error("Singleton not instantiated");
  TEDSDescription description;
  std::ostringstream dump;
  teds::decodeTEDS(KorvaTEDSParserMgr::getInstance().parser(), image, &dump, description);
  return decode(data, description);
}

bool KADDecoder::decode(const std::shared_ptr<KADData>& data, const TEDSDescription& description) const {
  data->reset();
  if (description.instances.size() != 1 || description.instances.front().templateId != kAdapterTemplate) return false;
  if (!decodeKADType(data, description)) return false;
  data->setSerialNumber(fmt::format("{:08X}", description.serialNumber));
  if (data->getKADType() == 1) return true;
  const TEDSTemplateInstance& instance = description.instances.front();
  if (instance.templateDef == nullptr) {
    data->reset();
    return false;
  }
  for (const TEDSTemplateInstance::Property& property : instance.properties) {
    const bool isMin = strcasecmp(property.name.c_str(), "minphysval") == 0;
    if (!isMin && strcasecmp(property.name.c_str(), "maxphysval") != 0) continue;
    if (property.type != TEDSTemplateInstance::Property::ValueType::Float) {
      data->reset();
      return false;
    }
    const KADValueUnit value{static_cast<float>(std::get<double>(property.value)), KADData::kVolt};
    if (isMin) {
      data->setMinPhysVal(value);
    } else {
      data->setMaxPhysVal(value);
    }
  }
  return true;
}
