// The layout of one scan in a DMA ring of a board, as the board object
// holds it, and the descriptor families. The descriptors themselves are
// made by the scan layout code (through the makeScanDescriptor seam).
#pragma once
#include <cstdint>
#include <string>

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
