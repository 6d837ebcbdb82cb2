// TEDS: the driver's template library (made, filled and released with the
// driver's singletons) and the template look-up of the board objects.
#include <charconv>

#include "ApiErrorCodes.h"
#include "KorvaTEDSParserMgr.h"
#include "PropertyModelInfo.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

namespace {

// The texts of an enumeration's items; a number item as its shortest text.
std::vector<std::string> itemTexts(const teds::tdl::nodes::Enum& enumeration) {
  std::vector<std::string> texts;
  for (const auto& item : enumeration.items()) {
    if (const auto* text = std::get_if<std::string>(&item)) {
      texts.push_back(*text);
    } else {
      char buffer[64];
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(item));
      texts.emplace_back(buffer, result.ptr);
    }
  }
  return texts;
}

}  // namespace

void wireTeds() {
  namespace s = korva_seams;
  s::createTedsParserMgr.fill([] {
    if (!KorvaTEDSParserMgr::exists()) {
      KorvaTEDSParserMgr::createInstance();
    }
    return ERR_NONE;
  });
  s::initTedsParserMgr.fill([] {
    KorvaTEDSParserMgr::getInstance().Init();
    return ERR_NONE;
  });
  s::releaseTedsParserMgr.fill([] {
    KorvaTEDSParserMgr::releaseInstance();
    return ERR_NONE;
  });
  s::tedsParserExists.fill([] { return KorvaTEDSParserMgr::exists(); });
  s::findTemplateEntry.fill([](int manufacturer, int number, TedsTemplateEntry& entry) {
    const auto manager = KorvaTEDSParserMgr::getShared();
    const TEDSTemplate* templ = teds::findTemplateEntry(manager->parser(), static_cast<std::uint32_t>(manufacturer),
                                                        static_cast<std::uint32_t>(number));
    if (templ == nullptr) {
      return ERROR_TEDS_NOT_FOUND;
    }
    entry.enumeratedProperties.clear();
    for (const auto* property : templ->collectNodes<teds::tdl::nodes::EnumProperty>()) {
      TedsEnumeratedProperty enumerated{property->name(), {}};
      if (property->enumeration() != nullptr) {
        enumerated.entries = itemTexts(*property->enumeration());
      }
      entry.enumeratedProperties.push_back(std::move(enumerated));
    }
    return ERR_NONE;
  });
}

}  // namespace korva_driver::wiring
