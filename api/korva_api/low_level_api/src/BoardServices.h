// What the board objects and the board manager need of the rest of the
// library: the driver's simulation state, the enclosure manager, the board
// open/close/stop commands, the scan descriptors, the CAN proxy and the
// property model. Each part installs its service when the library starts;
// a missing service gives the documented fallback of each call below, never
// a fake success.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace can {
class IfCANBackend;
class IfCANDataSimulationBackend;
}  // namespace can
namespace Prop {
class Board;
}

// The layout of one scan in a DMA ring of a board.
class IfScanDescriptor {
 public:
  virtual ~IfScanDescriptor() = default;
  // The size of one scan in bytes.
  virtual std::int32_t scanSize() const = 0;
  // Rebuilds the layout for the board; 0 on success.
  virtual int update(int board) = 0;
  // The value of a named property, kept by the descriptor; null when it
  // has none.
  virtual const std::string* property(const std::string& name) const = 0;
};

// The scan descriptor families, chosen by board archetype.
enum class ScanDescriptorKind {
  Cyclone3,
  Avalon,  // made with its default construction parameter 8
  AnalogOut0,
  AnalogOut1,
  Bresk,
  CanFd,
};

// The CAN entry point of a board: its back end is attached when the board's
// back ends are made and released when the board is cleared.
class IfBoardCanProxy {
 public:
  virtual ~IfBoardCanProxy() = default;
  virtual void attachBackends(std::shared_ptr<can::IfCANBackend> backend,
                              std::shared_ptr<can::IfCANDataSimulationBackend> simulation) = 0;
  virtual void setFrameDmaChannel(std::uint32_t channel) = 0;
  virtual void releaseBackend() = 0;
};

struct EnclosureLookup {
  // The enclosure index whose PCI range holds the bus, or -1.
  std::function<int(int pciBus)> findEnclosureOfPciLocation;
  // The enumeration mode bits of the enclosure manager.
  std::function<std::uint32_t()> enumerationMode;
};

struct BoardServices {
  // True while the boards are simulated. Missing: real boards.
  std::function<bool()> boardsSimulated;
  // The enclosure manager. Missing: discovery with boards throws
  // "Singleton not instantiated", as without the manager itself.
  std::function<EnclosureLookup()> enclosures;
  // CmdOpenBoard (board, 1, 0) and CmdCloseBoard (board, 2, 0, 0).
  // Missing: the board is not opened, and the steps that need it open are
  // skipped.
  std::function<int(int board, int mode, int flags)> openBoard;
  std::function<int(int board, int mode, int flags, int extra)> closeBoard;
  // CmdStopAcq (board). Missing: a running acquisition cannot be stopped,
  // so RtClose and RtOpen refuse a board whose acquisition runs.
  std::function<int(int board)> stopAcquisition;
  // Makes a scan descriptor for a ring. Missing: no descriptor.
  std::function<std::shared_ptr<IfScanDescriptor>(ScanDescriptorKind kind, int buffer)> makeScanDescriptor;
  // Makes the CAN proxy of a new board object. Missing: no proxy.
  std::function<std::shared_ptr<IfBoardCanProxy>()> makeCanProxy;
  // Empties a property model in place before the board drops it.
  std::function<void(Prop::Board&)> clearPropertyModel;
  // CmdResetBoard (board, command value). Missing: the board is not reset.
  std::function<int(int board, int value)> resetBoard;
};

// Replaces the installed services (empty members are missing services).
void installBoardServices(BoardServices services);
// A copy of the installed services.
BoardServices boardServices();
// The simulation state through the installed service; false without one.
bool boardsSimulated();
