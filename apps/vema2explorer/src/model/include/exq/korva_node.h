// The main window's record of one networked node, as its node list keeps it
// and the system model reads and fills it. Qt-free, so that the shell and
// the model's tests fill it alike.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

namespace exq {

struct KORVASlotRecord {
  // Empty when the slot is free.
  std::string boardName;
  std::string boardSerial;
};

struct KORVAEnclosureRecord {
  std::string serialNumber;
  std::string name;
  std::int32_t slotCount = 0;
  // Null until the explorer asked the node.
  std::shared_ptr<pugi::xml_document> properties;
  std::shared_ptr<pugi::xml_document> key;
  // At least slotCount of them.
  std::vector<KORVASlotRecord> slotRecords;
};

struct KORVANode {
  bool simulation = false;
  // Another client holds the node.
  bool occupied = false;
  // A korvanet_api::KORVANetSyncState value.
  std::int32_t syncState = 0;
  std::string name;
  std::string apiVersion;
  std::string driverVersion;
  std::string serverVersion;
  std::string firmwareVersion;
  std::string macAddress;
  // 0 and 1: no working connection.
  std::int32_t connectionState = 0;
  std::string netMask;
  std::string ipAddress;
  std::vector<KORVAEnclosureRecord> enclosures;
  // The property document of each board of the node, possibly null.
  std::vector<std::shared_ptr<pugi::xml_document>> boardDocuments;
  std::uint32_t nodeId = 0;
};

}  // namespace exq
