// What the board life cycle asks of the library's parts that its steps
// drive: the listing merge and the property document of the description,
// the property document reader, the simulator, the open, close and reset
// commands, the scan layouts, the string interface, the document cache, the
// microcontroller and the connector block. The library's services
// (`libraryServices`) call each of them directly; the unit's tests hand the
// steps services of their own, to show a sequence without the whole
// library under it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "ScanDescriptor.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi
namespace Prop {
class Board;
}
namespace mcu_access {
class IfMCUAccess;
}
namespace xk27r {
class XK27RAccess;
}

namespace board_lifecycle {

class Services {
 public:
  virtual ~Services() = default;

  // The board listing loaded into the document cache (nothing without a
  // cache).
  virtual void ensureBoardListing() = 0;
  // The board's merged listing document; null when the merge fails.
  virtual std::shared_ptr<const pugi::xml_document> mergeListing(int board) = 0;
  // The board's property document (enclosure selector -1); null when it
  // cannot be made.
  virtual std::shared_ptr<pugi::xml_document> generatePropertyDocument(int board) = 0;
  // Reads the document's root element into the model: 0, a warning or an
  // error.
  virtual int readPropertyDocument(const pugi::xml_node& root, Prop::Board& model) = 0;
  // The board's simulated peripherals and register blocks start afresh;
  // throws std::runtime_error "Singleton not instantiated" without a
  // simulator.
  virtual void resetSimulatedBoard(int board) = 0;
  // The open, close and reset commands of one board; the close stores the
  // board's configuration only when `storeConfiguration`.
  virtual int openBoard(int board) = 0;
  virtual int closeBoard(int board, bool skipReset, bool storeConfiguration) = 0;
  virtual int resetBoard(int board) = 0;
  // The scan descriptor of a kind for ring 0 or 1: 0 and the descriptor, or
  // the failure.
  virtual int makeScanDescriptor(ScanDescriptorKind kind, int buffer,
                                 std::shared_ptr<IfScanDescriptor>& descriptor) = 0;
  // The TEDS chain of an AI channel as XML text ("TedsReadExChain" of
  // "BoardId{board}/AI{channel}"): 0 and the text, or the failure.
  virtual int readTedsChain(int board, int channel, std::string& chain) = 0;
  // The TEDS listing; null without one.
  virtual std::shared_ptr<const pugi::xml_document> tedsListing() = 0;
  // `count` bytes from `address` of the board's microcontroller: 0, or the
  // failure.
  virtual int readMcuData(mcu_access::IfMCUAccess& access, std::uint32_t address, std::uint8_t* bytes,
                          std::uint32_t count) = 0;
  // Whether a connector block answers (its LED set to `ledState`), and the
  // device XML it holds.
  virtual bool detectConnectorBlock(xk27r::XK27RAccess& access, int ledState) = 0;
  virtual std::string connectorBlockDeviceXML(xk27r::XK27RAccess& access) = 0;
};

// The services of the assembled library.
Services& libraryServices();

}  // namespace board_lifecycle
