// The interface between a simulated board's I2C buses and the chip models
// behind them. The bus offers every byte of a transfer to every chip on it,
// with the START and STOP flags; each chip decides from its own transfer
// state whether the byte concerns it. A chip acknowledges a byte it takes
// or ignores with 512 (ApiSuccess) and refuses one with 513 (ApiFailed); a
// multiplexer passes bytes on to the chips behind it until one answers
// anything but 512, so an idle chip answers 512.
#pragma once
#include <cstdint>
#include <pugixml.hpp>

class IfI2CDevice {
 public:
  virtual ~IfI2CDevice() = default;
  // Appends one <Device PartNumber=".." Address=".."> with the model's own
  // children and returns it; an empty parent gives an empty handle and
  // nothing is written.
  virtual pugi::xml_node describe(pugi::xml_node parent) = 0;
  // Stores the 7-bit address when the chip accepts it and brings the chip
  // to its power-on state as its model says; false for a refused address.
  virtual bool setAddress(std::uint8_t address) = 0;
  virtual std::uint8_t address() const = 0;
  virtual std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) = 0;
  // A chip that drives the bus stores its byte through `out` when it is not
  // null; one that does not leaves the byte as it is.
  virtual std::uint32_t readByte(std::uint8_t* out, bool start, bool stop) = 0;
  // Whether the next readByte would drive the bus. Idle chips answer reads
  // with 512 and no data, so the bus asks this to tell a read no chip
  // answered from one a chip answered.
  virtual bool drivesNextRead() const = 0;
};
