// Golden images of the IEEE 1451.4 standard templates 25, 30, 33, 36, 37
// and 40, built bit by bit from the public template layouts (field order,
// widths and value codings of the standard's template tables), each with
// the values an IEEE template decodes it to, in the flattened order of a
// template instance (select and array values themselves left out) and the
// instance key. An image holds the 8-bit template ID and the template's
// fields; the Basic TEDS and the selector in front of it are not part of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BitImage.h"
#include "TEDSTemplateInstance.h"

namespace golden {

using ValueType = TEDSTemplateInstance::Property::ValueType;

struct Expected {
  std::string name;
  ValueType type;
  double number = 0.0;  // Float; UnInt and Date; the code of an Enum
  std::string text;     // String; the code's name of an Enum
};

struct Image {
  std::uint32_t templateId;
  std::string key;
  std::vector<std::uint8_t> bytes;
  std::vector<Expected> values;
};

inline Expected none(std::string name) { return {std::move(name), ValueType::None, 0.0, {}}; }
inline Expected real(std::string name, double value) { return {std::move(name), ValueType::Float, value, {}}; }
inline Expected integer(std::string name, double value) { return {std::move(name), ValueType::UnInt, value, {}}; }
inline Expected date(std::string name, double value) { return {std::move(name), ValueType::Date, value, {}}; }
inline Expected text(std::string name, std::string value) {
  return {std::move(name), ValueType::String, 0.0, std::move(value)};
}
inline Expected choice(std::string name, double code, std::string codeName) {
  return {std::move(name), ValueType::Enum, code, std::move(codeName)};
}

// The calibration fields that end most templates: date, initials, period
// and measurement ID.
inline BitImage& calibration(BitImage& image, std::uint32_t day, const char* initials, std::uint32_t period,
                             std::uint32_t measId) {
  return image.put(day, 16).chr5(initials).put(period, 12).put(measId, 11);
}

// Template 25, accelerometer case: Sens@Ref code 3 of ConRelRes(5E-7,
// 0.00015) is 5E-7 * 1.0003^3 = 1000900270027/2E18; TF_HP_S code 2 of
// (0.005, 0.03) is 0.005618; TF_SP code 1 of (10, 0.03) is 10.6; RefFreq
// code 4 of (0.35, 0.0175) is 12852257607/32E9. MeasID holds all ones.
inline Image template25() {
  BitImage image;
  image.put(25, 8).put(0, 1).put(3, 16).put(2, 8).put(1, 8).put(73, 7).put(40, 6).put(4, 8).put(8, 5).put(2, 2);
  calibration(image, 9000, "ABC", 365, 2047);
  return {25,
          "I25-0",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"), choice("ACDCCoupling", 1, "AC"),
           real("Sens@Ref", 5.0045013501350e-07), real("TF_HP_S", 0.005618), real("TF_SP", 10.6), real("TF_SL", 1.0),
           real("TempCoef", 0.2), real("RefFreq", 0.40163305021875), real("RefTemp", 23.0), choice("Direction", 2, "z"),
           date("CalDate", 9000), text("CalInitials", "ABC"), integer("CalPeriod", 365), none("MeasID")}};
}

// Template 30, measurand 41 with the singles -2.5 and 2.5 (0xC0200000,
// 0x40200000), the electrical range -10 to 10 V in the 11-bit precision
// (case 2: codes 24 and 2024 of ConRes(-10.24, 0.01)), AC coupling, an
// excitation (case 1); SensorImped code 2 of (1, 0.0025) is 1.005^2;
// RespTime code 1 of (1E-6, 0.15) is 1.3E-6. ExciteCurrentDraw and CalDate
// hold all ones.
inline Image template30() {
  BitImage image;
  image.put(30, 8).put(41, 6).put(0xC0200000, 32).put(0x40200000, 32).put(2, 2).put(24, 11).put(2024, 11);
  image.put(1, 1).put(2, 12).put(1, 6).put(1, 2).put(99, 9).put(49, 9).put(299, 9).put(63, 6);
  calibration(image, 0xFFFF, "XYZ", 0, 5);
  return {
      30,
      "I30-41-2-1",
      image.bytes(),
      {choice("ElecSigType", 0, "Voltage Sensor"), real("MinPhysVal", -2.5), real("MaxPhysVal", 2.5),
       real("MinElecVal", -10.0), real("MaxElecVal", 10.0), choice("MapMeth", 0, "Linear"),
       choice("ACDCCoupling", 1, "AC"), real("SensorImped", 1.010025), real("RespTime", 1.3e-6),
       real("ExciteAmplNom", 10.0), real("ExciteAmplMin", 5.0), real("ExciteAmplMax", 30.0), none("ExciteCurrentDraw"),
       none("CalDate"), text("CalInitials", "XYZ"), integer("CalPeriod", 0), integer("MeasID", 5)}};
}

// Template 33, measurand 12 from 0 to 1000 (0x447A0000), electrical range 0
// to 2^-9 V/V (0x3B000000), a full bridge.
inline Image template33() {
  BitImage image;
  image.put(33, 8).put(12, 6).put(0, 32).put(0x447A0000, 32).put(0, 32).put(0x3B000000, 32).put(2, 2);
  image.put(0, 18).put(0, 6).put(49, 9).put(9, 9).put(99, 9);
  calibration(image, 7000, "J.K", 730, 12);
  return {33,
          "I33-12",
          image.bytes(),
          {choice("ElecSigType", 3, "Bridge Sensor"), real("MinPhysVal", 0.0), real("MaxPhysVal", 1000.0),
           real("MinElecVal", 0.0), real("MaxElecVal", 0.001953125), choice("MapMeth", 0, "Linear"),
           choice("BridgeType", 2, "Full"), real("SensorImped", 1.0), real("RespTime", 1e-6),
           real("ExciteAmplNom", 5.0), real("ExciteAmplMin", 1.0), real("ExciteAmplMax", 10.0), date("CalDate", 7000),
           text("CalInitials", "J.K"), integer("CalPeriod", 730), integer("MeasID", 12)}};
}

// Template 36, a type K thermocouple from -200 to 1250 degrees; SensorImped
// code 3 of (1, 0.0025) is 1.005^3 = 8120601/8E6. MaxElecVal and CalPeriod
// hold all ones.
inline Image template36() {
  BitImage image;
  image.put(36, 8).put(73, 11).put(1523, 11).put(10, 7).put(127, 7).put(2, 4).put(1, 1).put(3, 12).put(1, 6);
  calibration(image, 100, "Q_Q", 4095, 0);
  return {36,
          "I36",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 2, "Thermocouple"), real("MinPhysVal", -200.0),
           real("MaxPhysVal", 1250.0), real("MinElecVal", -0.02), none("MaxElecVal"), choice("TCType", 2, "K"),
           choice("CJC", 1, "On"), real("SensorImped", 1.015075125), real("RespTime", 1.3e-6), date("CalDate", 100),
           text("CalInitials", "Q_Q"), none("CalPeriod"), integer("MeasID", 0)}};
}

// Template 37, an RTD from -200 to 850 degrees with the coefficients 2^-8,
// -2^-23 and 0; R0 code 2 of (1, 0.00005) is 1.0001^2; ExciteAmplMax code 2
// of (1E-6, 0.035) is 1.1449E-6. RespTime holds all ones.
inline Image template37() {
  BitImage image;
  image.put(37, 8).put(73, 11).put(1123, 11).put(0x3B800000, 32).put(0xB4000000, 32).put(0, 32).put(2, 16);
  image.put(1, 2).put(2, 8).put(63, 6);
  calibration(image, 1, "RTD", 12, 3);
  return {37,
          "I37",
          image.bytes(),
          {choice("ElecSigType", 2, "Resistance Sensor"), choice("MapMeth", 4, "RTD"), real("MinPhysVal", -200.0),
           real("MaxPhysVal", 850.0), real("RTD_Coef_A", 0.00390625), real("RTD_Coef_B", -1.1920928955078125e-07),
           real("RTD_Coef_C", 0.0), real("R0", 1.00020001), choice("WiringMode", 1, "3-wire"),
           real("ExciteAmplMax", 1.1449e-6), none("RespTime"), date("CalDate", 1), text("CalInitials", "RTD"),
           integer("CalPeriod", 12), integer("MeasID", 3)}};
}

// Template 40, a calibration table over the physical domain with three
// points; the last range value holds all ones.
inline Image template40() {
  BitImage image;
  calibration(image.put(40, 8), 8000, "CAL", 180, 7).put(1, 1).put(3, 7);
  image.put(0, 16).put(1000000, 21).put(33333, 16).put(1000123, 21).put(65000, 16).put(2097151, 21);
  return {40,
          "I40",
          image.bytes(),
          {date("CalDate", 8000), text("CalInitials", "CAL"), integer("CalPeriod", 180), integer("MeasID", 7),
           choice("CalTable_Domain", 1, "Physical"), real("CalTable_DomainPt", 0.0), real("CalTable_RangePt", 0.0),
           real("CalTable_DomainPt", 49.9995), real("CalTable_RangePt", 0.0123), real("CalTable_DomainPt", 97.5),
           none("CalTable_RangePt")}};
}

inline std::vector<Image> all() {
  return {template25(), template30(), template33(), template36(), template37(), template40()};
}

}  // namespace golden
