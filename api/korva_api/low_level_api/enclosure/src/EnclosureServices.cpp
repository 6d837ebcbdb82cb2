// The enclosure manager behind the board and configuration seams.
#include "EnclosureServices.h"

#include <algorithm>

#include "BoardServices.h"
#include "ConfigServices.h"
#include "KorvaEnclosureMgr.h"
#include "SimulationInfo.h"

void copyToEnclosureRecord(KorvaEnclosure& entry, int index, EnclosureRecord& record) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  record.nameCode = entry.EncName;
  record.modelCode = entry.EncName;
  record.type = entry.EncType;
  record.version = entry.EncVersion;
  record.serialNumber = entry.SerialNumber;
  record.userData = entry.UserData;
  record.userSlotCount = entry.UserSlotCnt;
  record.slotNoOffset = entry.SlotNoOffset;
  record.controllerCount = entry.Controller;
  record.idStorage = entry.EncFamily;
  record.options.clear();
  for (const EncOption& o : entry.options)
    record.options.push_back({mgr.getOptionName(static_cast<std::size_t>(index), o.type),
                              static_cast<uint32_t>(o.type), o.words});
}

void installEnclosureServices() {
  BoardServices board = boardServices();
  board.enclosures = [] {
    return EnclosureLookup{
        [](int bus) { return getEnclosureMgr().findEnclosureOfPciLocation(static_cast<std::uint32_t>(bus)); },
        [] { return static_cast<std::uint32_t>(getEnclosureMgr().getEnumerationMode()); }};
  };
  installBoardServices(board);

  ConfigServices& config = configServices();
  config.decodeEnclosureImage = [](const uint16_t* words, std::size_t count, EnclosureRecord& record) {
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    if (!mgr.loadIdentificationImage(words, count)) return false;
    copyToEnclosureRecord(mgr.getEnclosure(0), 0, record);
    return true;
  };
  config.runBridgeUpdater = [] { return getEnclosureMgr().runBridgeUpdater(); };
  config.enumerateBridges = [] {
    int count = 0;
    getEnclosureMgr().enumerateBridges(count);
    return count;
  };
  // The set-up hands the count, mode and merge switch over before it asks
  // for the walk; the walk works with what the manager holds.
  config.enumerateEnclosures = [](SimulationDescription& description) {
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    mgr.enumerateEnclosures();
    const std::size_t count = std::min(mgr.getEnclosureCount(), description.enclosures.size());
    for (std::size_t i = 0; i < count; ++i)
      copyToEnclosureRecord(mgr.getEnclosure(i), static_cast<int>(i), description.enclosures[i]);
    return static_cast<int>(mgr.getEnclosureCount());
  };
  config.setEnclosureCount = [](int count) {
    getEnclosureMgr().setEnclosureCount(static_cast<std::size_t>(std::max(count, 0)));
  };
  config.setEnumerationMode = [](int mode) { getEnclosureMgr().setEnumerationMode(mode); };
  config.setMergeToSingleEnclosure = [](bool merge) { getEnclosureMgr().setMergeToSingleEnclosure(merge); };
  config.resetFirstEnclosure = [](EnclosureRecord& record) {
    KorvaEnclosureMgr& mgr = getEnclosureMgr();
    mgr.setNoIdentificationEnclosure();
    copyToEnclosureRecord(mgr.getEnclosure(0), 0, record);
  };
  config.setFirstEnclosureIdentity = [](const EnclosureRecord& record) {
    KorvaEnclosure& first = getEnclosureMgr().getEnclosure(0);
    first.EncName = record.modelCode;
    first.UserSlotCnt = record.userSlotCount;
    first.EncFamily = record.idStorage;
  };
  config.enclosureOptionSet = [](int32_t type, int32_t version) {
    std::vector<EnclosureOptionDefinition> out;
    if (const EnclosureOptionTable* t = getEnclosureMgr().findOptionTable(type, version))
      for (const EnclosureOptionDef& d : t->options)
        out.push_back({d.name, static_cast<uint32_t>(d.code), static_cast<uint16_t>(d.defaultValue)});
    return out;
  };
  config.parseEnclosureOption = [](int32_t type, int32_t version, const EnclosureOptionDefinition& option,
                                   const std::string& text) {
    return static_cast<uint16_t>(
        getEnclosureMgr().getOptionValueCodeByName(type, version, static_cast<int32_t>(option.id), text));
  };
}
