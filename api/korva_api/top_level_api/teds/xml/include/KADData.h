// The maker's sensor adapters (manufacturer 83, template 30): the adapter
// type a channel's TEDS names, its preferred AI input mode, its serial
// number and its physical input range in volts. The record is what the
// range conversions read of a channel (the IfKADData view).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "KadAdapterData.h"
#include "TEDSData.h"

struct TEDSDescription;

// The value group of the AI input modes in the AI value-name table.
inline constexpr std::uint32_t kAiInputModeGroup = 0x10000;

// A physical value with its unit code (0x00010000 volts, 0xFFFF0000 none).
struct KADValueUnit {
  float value = 0.0f;
  std::uint32_t unit = 0xFFFF0000u;
  bool operator==(const KADValueUnit&) const = default;
};

class KADData final : public IfKADData {
 public:
  static constexpr std::uint32_t kVolt = 0x00010000u;

  // Type 0 and no range; the serial text stays.
  void reset();
  void setKADType(std::int32_t code) { type_ = code; }
  std::int32_t getKADType() const { return type_; }
  bool isThermocouple() const;
  bool isVoltage() const;
  bool isCharge() const;
  bool isRTD() const { return type_ == 11; }
  void setMinPhysVal(const KADValueUnit& value) { min_ = value; }
  KADValueUnit getMinPhysValUnit() const { return min_; }
  void setMaxPhysVal(const KADValueUnit& value) { max_ = value; }
  KADValueUnit getMaxPhysValUnit() const { return max_; }
  void setSerialNumber(const std::string& text) { serial_ = text; }
  std::string getSerialNumber() const { return serial_; }
  // The AI input mode code that suits the adapter; -1 when it has none.
  std::int32_t getPreferredMode() const;

  // The range conversions' view.
  std::int32_t getType() const override { return type_; }
  bool isChargeAdapter() const override { return isCharge(); }
  bool isVoltageAdapter() const override { return isVoltage(); }
  bool isRTDAdapter() const override { return isRTD(); }
  bool isThermocoupleAdapter() const override { return isThermocouple(); }
  float getMinPhysVal() const override { return min_.value; }
  float getMaxPhysVal() const override { return max_.value; }

 private:
  std::int32_t type_ = 0;
  std::string serial_;
  KADValueUnit min_;
  KADValueUnit max_;
};

// "UNKNOWN TEDS OR KAD" for a code outside 1..44.
const char* getKADTypeName(std::int32_t code);

class KADDecoder {
 public:
  virtual ~KADDecoder() = default;
  // Decodes the bytes of a channel's "EEPROM" region through the driver's
  // template library; false when they are not one of the maker's adapters
  // (the record then has type 0 and no range). Throws std::runtime_error
  // "Singleton not instantiated" without the template library.
  bool decode(const std::shared_ptr<KADData>& data, const rompagedata_t& image) const;
  // The same for a decoded TEDS.
  bool decode(const std::shared_ptr<KADData>& data, const TEDSDescription& description) const;
  // Sets the type from the Basic TEDS: false (type 0) unless it names the
  // maker and a model from 1 to 57.
  bool decodeKADType(const std::shared_ptr<KADData>& data, const TEDSDescription& description) const;
};
