// The node's self-description as discovery datagrams carry it
// (docs/korvanet-protocol.md, `NetBase`): the fields the node list keeps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pugi {
class xml_node;
}

namespace korvanet_api {

struct NetBase {
  std::string name;
  std::string hwAddress;
  std::string address;
  std::string netMask;
  std::int32_t dhcp = 0;
  std::int32_t simulated = 0;
  std::int32_t state = 0;
  std::int32_t syncState = 0;
  // Server, Api, Driver and Firmware, joined: a node list only compares them.
  std::string serverVersion;
  std::string firmwareVersion;
  std::string versions;
  // 0 when the node names none.
  int controlPort = 0;
};

struct NetBaseChanges {
  bool syncState = false;
  // State, name or versions.
  bool state = false;
};

// The decimal number a text starts with; 0 for none (the nodes' documents
// write every number in decimal).
std::int32_t toInt(const char* text);

// A payload whose root is `NetBase`; false for anything else or when it
// names no address.
bool parseNetBase(const char* data, std::size_t size, NetBase& base);
// The fields of a `NetBase` element.
void readNetBase(const pugi::xml_node& root, NetBase& base);

}  // namespace korvanet_api
