// The life cycle's services in the assembled library: each one calls the
// part of the library that provides it.
#include <fmt/core.h>

#include <algorithm>
#include <pugixml.hpp>
#include <vector>

#include "ApiStrCommands.h"
#include "BoardLifecycleServices.h"
#include "BoardPropertyReader.h"
#include "BoardPropertyXML.h"
#include "CloseCommands.h"
#include "DocumentCache.h"
#include "ListingMerge.h"
#include "McuAccess.h"
#include "OpenCommands.h"
#include "ScanDescriptors.h"
#include "XK27RAccess.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "uni/singleton.h"

namespace board_lifecycle {
namespace {

// The command codes the life cycle hands to the board commands.
constexpr int kCmdOpenBoard = 0x0001;
constexpr int kCmdCloseBoard = 0x0002;
constexpr int kCmdResetBoard = 0x0003;
// The command value of the channel-module rescan's reset.
constexpr int kRescanResetValue = 3;

// The document cache; none before the driver made it.
std::shared_ptr<DocumentCache> documentCache() {
  return uni::Singleton<DocumentCache>::exists() ? uni::Singleton<DocumentCache>::getShared() : nullptr;
}

class LibraryServices final : public Services {
 public:
  void ensureBoardListing() override {
    if (auto cache = documentCache()) (void)cache->sharedBoardListing();
  }
  std::shared_ptr<const pugi::xml_document> mergeListing(int board) override {
    return ProcessBoardListing_Merge(board);
  }
  std::shared_ptr<pugi::xml_document> generatePropertyDocument(int board) override {
    return GenerateBoardPropertyXML(board, static_cast<std::uint32_t>(-1));
  }
  int readPropertyDocument(const pugi::xml_node& root, Prop::Board& model) override {
    return static_cast<int>(ProcessBoardPropertyXML(root, &model));
  }
  void resetSimulatedBoard(int board) override { sim::resetSimulatedBoard(board); }
  int openBoard(int board) override { return CmdOpenBoard(board, kCmdOpenBoard, 0); }
  int closeBoard(int board, bool skipReset, bool storeConfiguration) override {
    return CmdCloseBoard(board, kCmdCloseBoard, 0, skipReset, storeConfiguration);
  }
  int resetBoard(int board) override { return CmdResetBoard(board, kCmdResetBoard, kRescanResetValue); }
  int makeScanDescriptor(ScanDescriptorKind kind, int buffer, std::shared_ptr<IfScanDescriptor>& descriptor) override {
    return ::makeScanDescriptor(kind, buffer, descriptor);
  }
  int readTedsChain(int board, int channel, std::string& chain) override {
    return InternalGetParamStruct_str(fmt::format("BoardId{}/AI{}", board, channel), "TedsReadExChain", chain);
  }
  std::shared_ptr<const pugi::xml_document> tedsListing() override {
    auto cache = documentCache();
    return cache ? cache->sharedTedsListing() : nullptr;
  }
  int readMcuData(mcu_access::IfMCUAccess& access, std::uint32_t address, std::uint8_t* bytes,
                  std::uint32_t count) override {
    std::vector<std::uint8_t> data;
    const int rc = access.readData(address, count, data);
    if (rc == 0) std::copy_n(data.begin(), std::min<std::size_t>(count, data.size()), bytes);
    return rc;
  }
  bool detectConnectorBlock(xk27r::XK27RAccess& access, int ledState) override { return access.detectDevice(ledState); }
  std::string connectorBlockDeviceXML(xk27r::XK27RAccess& access) override { return access.getDeviceXML(); }
};

}  // namespace

Services& libraryServices() {
  static LibraryServices services;
  return services;
}

}  // namespace board_lifecycle
