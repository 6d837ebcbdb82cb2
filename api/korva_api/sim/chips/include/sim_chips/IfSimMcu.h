// The interface between a simulated board's microcontroller access
// registers and the microcontroller model behind them: bytes the host
// writes to the data register, the bytes waiting for it, and the boot-select
// and reset lines of the control register.
#pragma once
#include <cstdint>
#include <pugixml.hpp>

namespace sim {

// Calls into one model must not overlap; the model holds no lock.
class IfSimMcu {
 public:
  virtual ~IfSimMcu() = default;
  // Restarts in the mode the boot pin last given selects.
  virtual void reset() = 0;
  // Takes effect at the next reset.
  virtual void setBootPin(std::int32_t level) = 0;
  // One byte from the host.
  virtual void writeByte(std::uint8_t byte) = 0;
  // True when no byte waits for the host.
  virtual bool isEmpty() const = 0;
  // The oldest byte waiting for the host; 0 when none waits (tell that from
  // a 0 byte by isEmpty).
  virtual std::uint8_t readByte() = 0;
  // Appends the model's description (its "Device" element) to the parent
  // and returns it.
  virtual pugi::xml_node describe(pugi::xml_node parent) const = 0;
};

}  // namespace sim
