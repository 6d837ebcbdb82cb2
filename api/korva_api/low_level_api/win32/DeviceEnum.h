// Finding and opening the board devices, their PCI locations, and the tree
// of PCI devices above the boards and the enclosure bridges.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BoardProp.h"
#include "plat/devices.h"
#include "plat/file.h"

// The setup class of the boards, looked up by name.
inline constexpr char kBoardSetupClassName[] = "VELMARIS KORVA";
// The device interface the board driver registers once per board.
inline constexpr char kBoardInterfaceGuid[] = "{24AA3542-2869-483C-B362-48F44D907AEC}";
// The device interface of the enclosure bridge filter.
inline constexpr char kBridgeFilterInterfaceGuid[] = "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}";

inline constexpr std::uint32_t kBridgeVendorId = 0x12D8;
inline constexpr std::uint32_t kBridgeDeviceIdA = 0xE110;
inline constexpr std::uint32_t kBridgeDeviceIdB = 0xE112;

class PciNode {
 public:
  virtual ~PciNode() = default;

  std::uint32_t getPCIVendorId() const { return pci_vendor_id; }
  std::uint32_t getPCIDeviceId() const { return pci_device_id; }

  std::uint32_t bus_no = 0xFFFFFFFFu;
  std::uint32_t dev_no = 0xFFFFFFFFu;
  std::uint32_t func_no = 0xFFFFFFFFu;
  std::uint32_t pci_vendor_id = 0xFFFFFFFFu;
  std::uint32_t pci_device_id = 0xFFFFFFFFu;
  bool IsBoard = false;
  bool HasBoard = false;
  bool IsKnownBoundary = false;
  std::vector<std::shared_ptr<PciNode>> children;
  PciNode* parent = nullptr;  // ownership runs from parent to child only
};

struct PciLocation {
  std::int32_t busNo = -1;
  std::int32_t devNo = -1;
  std::string text;  // stays empty
};
// Board device number -> location.
using PciLocationMap = std::map<int, PciLocation>;

// 512 with the number of present board-class devices (0 without the class),
// 513 when the system lists cannot be had.
std::int32_t countDriverBoards(int& count);
// The count, or -1 when countDriverBoards did not give 512.
int countDeviceBoards();

// The n-th present board interface, opened for reading and writing without
// sharing; the invalid handle value when there is none or a step fails.
plat::HANDLE openDeviceInterface(int n, std::string* devicePath = nullptr);
void closeDeviceHandle(plat::HANDLE h);
// Every value but all ones counts as a handle; 0 does too.
bool isValidDeviceHandle(plat::HANDLE h);

// Fills the map from every board's KORVA_GET_PCI_LOCATION answer (a board
// whose request fails gets bus and device -1). Answers the board count, -1
// when counting fails or a board cannot be opened (the entries made so far
// stay).
int mapPciLocations(PciLocationMap& map);

// Copies the locations into records 0..count-1 by each record's
// DeviceIndex. Run after the reset walk has compacted the records, so every
// board gets the location of its own device; a record without a device or
// without a map entry keeps -1.
void applyPciLocations(const PciLocationMap& map, BOARD_PROP* records, int count);

// Fills the root's children with the merged tree of boards and bridges.
int buildPciTree(PciNode& root);
// 0 with the node's location, ids and boundary flag; -1 when its identity
// cannot be read (the node is left untouched then).
int readPciNodeInfo(plat::DEVINST deviceInstance, PciNode& info);
bool parseVendorDevice(const std::string& instanceId, std::uint32_t& vendor, std::uint32_t& device);
