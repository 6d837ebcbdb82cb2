// What the range conversions read of a channel's sensor adapter: its class,
// its type code and the physical output values (V) at the ends of its input
// range. The TEDS part of the library provides the objects.
#pragma once

#include <cstdint>

class IfKADData {
 public:
  virtual ~IfKADData() = default;
  virtual int32_t getType() const = 0;
  virtual bool isChargeAdapter() const = 0;
  virtual bool isVoltageAdapter() const = 0;
  virtual bool isRTDAdapter() const = 0;
  virtual bool isThermocoupleAdapter() const = 0;
  virtual float getMinPhysVal() const = 0;
  virtual float getMaxPhysVal() const = 0;
};
