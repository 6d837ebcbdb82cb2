// Reads the node's self-description from a discovery datagram, which comes
// from the network and is checked before any field is taken.
#include "korvanet_api/net_base.h"

#include <pugixml.hpp>
#include <string>

namespace korvanet_api {
std::int32_t toInt(const char* text) {
  try {
    return static_cast<std::int32_t>(std::stol(text));
  } catch (const std::exception&) {
    return 0;
  }
}

void readNetBase(const pugi::xml_node& root, NetBase& base) {
  base.name = root.child_value("Name");
  base.hwAddress = root.child_value("HwAddr");
  base.address = root.child_value("Address");
  base.netMask = root.child_value("NetMask");
  base.dhcp = toInt(root.child_value("Dhcp"));
  base.simulated = toInt(root.child_value("Simulated"));
  base.state = toInt(root.child_value("State"));
  base.syncState = toInt(root.child_value("SyncState"));
  const pugi::xml_node versions = root.child("Versions");
  base.serverVersion = versions.attribute("Server").value();
  base.firmwareVersion = versions.attribute("Firmware").value();
  base.versions = base.serverVersion + "/" + versions.attribute("Api").value() + "/" +
                  versions.attribute("Driver").value() + "/" + base.firmwareVersion;
  const unsigned port = versions.attribute("ControlPort").as_uint(0);
  base.controlPort = port > 0 && port < 65536 ? static_cast<int>(port) : 0;
}

bool parseNetBase(const char* data, std::size_t size, NetBase& base) {
  pugi::xml_document document;
  if (data == nullptr || !document.load_buffer(data, size)) return false;
  const pugi::xml_node root = document.child("NetBase");
  if (!root) return false;
  readNetBase(root, base);
  return !base.address.empty();
}

}  // namespace korvanet_api
