// TEDS: the driver's template library (made, filled and released with the
// driver's singletons) and the TEDS images of the simulated sensor adapters
// built through the library;
// the bad-page checksums of a board's TEDS access dropped when its
// acquisition stops.
#include <map>
#include <pugixml.hpp>
#include <unordered_set>

#include "ApiErrorCodes.h"
#include "BackendOf.h"
#include "KorvaBackends.h"
#include "KorvaTEDSParserMgr.h"
#include "TEDSHWAccess.h"
#include "TEDSImageCodec.h"
#include "TedsExCommands.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "system_sim/SimPeripherals.h"

namespace korva_driver::wiring {

namespace {

namespace nodes = teds::tdl::nodes;
using Property = TEDSTemplateInstance::Property;

// The description of the node that made the value (the standard's
// descriptions are the names the adapter data use), or the name of the
// select case it selects; empty for other nodes.
const std::string& describedAs(const Property& property) {
  static const std::string none;
  if (const auto* field = dynamic_cast<const nodes::Property*>(property.node)) {
    return field->description();
  }
  if (const auto* choice = dynamic_cast<const nodes::EnumProperty*>(property.node)) {
    return choice->description();
  }
  if (const auto* select = dynamic_cast<const nodes::SelectCase*>(property.node)) {
    return select->name();
  }
  return none;
}

// A TEDS instance of one template, built from its nodes' defaults, whose
// values are set by name.
class TemplateEntry {
 public:
  explicit TemplateEntry(const TEDSTemplate& templ) {
    instance.resetFromTemplate(templ);
    for (const auto& node : templ.nodes()) {
      node->readXml(instance.properties, pugi::xml_node());
    }
  }

  // Selects the case of the top-level select case of that name; its values
  // are then looked up by selectedValue.
  void select(const std::string& name, std::uint32_t code) {
    const std::size_t index = find(name, 0, instance.properties.size());
    if (index == kNone) {
      return;
    }
    const auto* node = dynamic_cast<const nodes::SelectCase*>(instance.properties[index].node);
    instance.selectCase(index, {code, node == nullptr ? std::string() : node->caseName(code)});
    selected_[name] = index;
  }
  // A value inside the chosen case of a select case.
  void setInCase(const std::string& selectName, const std::string& key, double value) {
    const auto found = selected_.find(selectName);
    if (found == selected_.end()) {
      return;
    }
    const std::size_t selector = found->second;
    const auto* node = dynamic_cast<const nodes::SelectCase*>(instance.properties[selector].node);
    if (node == nullptr) {
      return;
    }
    std::unordered_set<const nodes::Node*> caseNodes;
    const auto code = std::get<TEDSTemplateInstance::EnumValue>(instance.properties[selector].value).code;
    for (std::size_t p = 0; p < node->nodeCount(code); ++p) {
      caseNodes.insert(node->node(code, p));
    }
    std::size_t end = selector + 1;
    while (end < instance.properties.size() && caseNodes.count(instance.properties[end].node) != 0) {
      ++end;
    }
    setAt(find(key, selector + 1, end), value);
  }
  void set(const std::string& key, double value) { setAt(find(key, 0, instance.properties.size()), value); }
  void setInteger(const std::string& key, std::uint32_t value) {
    if (const std::size_t index = find(key, 0, instance.properties.size()); index != kNone) {
      Property& property = instance.properties[index];
      property.value = value;
      if (property.type == Property::ValueType::None) {
        property.type = Property::ValueType::UnInt;
      }
    }
  }
  void setText(const std::string& key, const std::string& value) {
    if (const std::size_t index = find(key, 0, instance.properties.size()); index != kNone) {
      instance.properties[index].value = value;
      instance.properties[index].type = Property::ValueType::String;
    }
  }
  void setChoice(const std::string& key, std::uint32_t code) {
    if (const std::size_t index = find(key, 0, instance.properties.size()); index != kNone) {
      const auto* node = dynamic_cast<const nodes::EnumProperty*>(instance.properties[index].node);
      const nodes::Enum* enumeration = node == nullptr ? nullptr : node->enumeration();
      instance.properties[index].value =
          TEDSTemplateInstance::EnumValue{code, enumeration == nullptr ? std::string() : enumeration->itemText(code)};
    }
  }

  TEDSTemplateInstance instance;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The value named `key` in [first, end), else the one described so.
  std::size_t find(const std::string& key, std::size_t first, std::size_t end) const {
    if (key.empty()) {
      return kNone;
    }
    for (std::size_t i = first; i < end; ++i) {
      if (instance.properties[i].name == key) {
        return i;
      }
    }
    for (std::size_t i = first; i < end; ++i) {
      if (describedAs(instance.properties[i]) == key) {
        return i;
      }
    }
    return kNone;
  }
  void setAt(std::size_t index, double value) {
    if (index != kNone) {
      instance.properties[index].value = value;
      instance.properties[index].type = Property::ValueType::Float;
    }
  }

  std::map<std::string, std::size_t> selected_;
};

// The TEDS image of a simulated sensor adapter described by `description`,
// built on its template of the library and encoded at `size` bytes.
int buildTEDSFromTemplate(const sim::SimulatedSensorDescription& description, std::size_t size,
                          std::vector<std::uint8_t>& image) {
  const auto manager = KorvaTEDSParserMgr::getShared();
  const TEDSParser& parser = manager->parser();
  // No adapter model carries entries of its own ahead of the template.
  if (!description.furtherTemplateEntries.empty()) {
    return ERROR_TEDS_DATA_INVALID;
  }
  TEDSDescription teds;
  teds.version = static_cast<std::int32_t>(description.tedsVersion);
  teds.manufacturerId = description.manufacturerId;
  teds.modelNumber = description.modelNumber;
  teds.versionLetter = static_cast<char>(description.versionLetter);
  teds.versionNumber = description.versionNumber;
  teds.serialNumber = description.serialNumber;
  if (const TEDSTemplate* templ = teds::findTemplateEntry(parser, 0, description.templateNumber)) {
    TemplateEntry entry(*templ);
    entry.select("Physical Measurand", description.physicalMeasurand);
    if (description.physicalMeasurand == 41) {
      entry.setInCase("Physical Measurand", "Minimum Voltage", description.minimumVoltage);
      entry.setInCase("Physical Measurand", "Maximum Voltage", description.maximumVoltage);
    }
    entry.select("Full Scale Electrical Value Precision", description.electricalPrecision);
    if (description.electricalPrecision == 2) {
      entry.setInCase("Full Scale Electrical Value Precision", "Minimum Electrical Value",
                      description.minimumElectricalValue);
      entry.setInCase("Full Scale Electrical Value Precision", "Maximum Electrical Value",
                      description.maximumElectricalValue);
    }
    entry.setChoice("AC or DC Coupling", description.coupling);
    entry.set("Output Impedance of the Sensor", description.outputImpedanceAndResponseTime);
    entry.set("Transducer Response Time", description.outputImpedanceAndResponseTime);
    entry.select("Excitation/Power Requirements", description.excitation);
    entry.setInteger("Calibration Date", description.calibrationDate);
    entry.setText("Calibration Initials", description.calibrationInitials);
    entry.setInteger("Calibration Period (Days)", description.calibrationPeriod);
    entry.setInteger("Measurement location ID", 874);
    teds.instances.push_back(std::move(entry.instance));
  } else {
    // Encoding names the missing template ("Invalid template").
    TEDSTemplateInstance missing;
    missing.reset(0, description.templateNumber, nullptr);
    teds.instances.push_back(std::move(missing));
  }
  image = teds::encodeBasicTEDS(parser, teds, size);
  return ERR_NONE;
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
  s::encodeTedsFromTemplate.fill(buildTEDSFromTemplate);
  s::CmdBoardAiTEDSExRead.fill(teds::CmdBoardAiTEDSExRead);
  s::CmdBoardAiTEDSExWrite.fill(teds::CmdBoardAiTEDSExWrite);
  s::CmdBoardAiTEDSExSynchronize.fill(teds::CmdBoardAiTEDSExSynchronize);
  s::CmdBoardAiTEDSExReadChain.fill(teds::CmdBoardAiTEDSExReadChain);
  s::kadAdapterData.fill([](int board, int channel, std::shared_ptr<const IfKADData>& adapter) {
    adapter = teds::channelAdapterData(board, channel);
    return ERR_NONE;
  });
  s::tedsReadAiChannel.fill([](int board, int channel, std::string& text) {
    TargetInfo target;
    target.nNo = board;
    TargetInfo channelTarget;
    channelTarget.kind = TargetKind::AI;
    channelTarget.nNo = channel;
    return teds::GetTEDSReadEx_Str(target, channelTarget, "tedsreadex", text);
  });
  s::clearTedsFoundSensors.fill([](int board) {
    const std::shared_ptr<teds::IfTEDSHWAccess> access = backendOf(board, &KorvaBoardBackends::getTEDSHWAccess);
    if (auto* common = dynamic_cast<teds::TEDSHWAccessCommon*>(access.get())) common->clearPageCRCs();
    return ERR_NONE;
  });
}

}  // namespace korva_driver::wiring
