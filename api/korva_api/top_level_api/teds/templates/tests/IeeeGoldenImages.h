// Golden images of the IEEE 1451.4 standard templates 25 to 43, built bit
// by bit from the template layouts (field order, widths and value codings of
// the template tables), each with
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

// ConRelRes values below are start * b^code with b the double nearest to
// 1 + 2 * step, raised exactly (rational arithmetic) and rounded once.

// Template 26, force case: Sens@Ref code 2 of (5E-15, 0.00015), AmpGain
// code 0 of (1E6, 0.00015), TF_HP_S code 1 of (0.005, 0.03) is 0.0053,
// TF_KPr code 3 of (0.4, 0.01) is 0.4 * 1.02^3; TF_SL code 63 of (-6.3, 0.1)
// and TempCoef code 32 of (-0.8, 0.025) are 0. TF_SP holds all ones.
inline Image template26() {
  BitImage image;
  image.put(26, 8).put(1, 1).put(2, 16).put(0, 16).put(1, 8).put(255, 8).put(3, 9).put(63, 7).put(32, 6);
  image.put(0, 8).put(8, 5).put(3, 2);
  calibration(image, 5000, "PCB", 365, 100);
  return {26,
          "I26-1",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"), choice("ACDCCoupling", 1, "AC"),
           real("Sens@Ref", 5.003000449999999e-15), real("AmpGain", 1e6), real("TF_HP_S", 0.0053), none("TF_SP"),
           real("TF_KPr", 0.42448320000000006), real("TF_SL", 0.0), real("TempCoef", 0.0), real("RefFreq", 0.35),
           real("RefTemp", 23.0), choice("Direction", 3, "NA"), date("CalDate", 5000), text("CalInitials", "PCB"),
           integer("CalPeriod", 365), integer("MeasID", 100)}};
}

// Template 27, a free-field microphone: Sens@Ref code 7 of (1E-4, 0.0001),
// TF_HP_S code 20 of (0.1, 0.03), RefFreq code 100 of (0.35, 0.0175),
// RefPres code 165 of (60000, 250) is 101250, MaxPhysVal code 140 of (80,
// 0.5) is 150.
inline Image template27() {
  BitImage image;
  image.put(27, 8).put(7, 16).put(1, 2).put(20, 8).put(100, 8).put(8, 5).put(165, 8).put(140, 8);
  calibration(image, 7300, "MIC", 365, 1);
  return {27,
          "I27",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"), choice("ACDCCoupling", 1, "AC"),
           real("Sens@Ref", 0.0001001400840280056), choice("FieldType", 1, "Free field"),
           real("TF_HP_S", 0.3207135472212848), real("RefFreq", 10.916992794088294), real("RefTemp", 23.0),
           real("RefPres", 101250.0), real("MaxPhysVal", 150.0), date("CalDate", 7300), text("CalInitials", "MIC"),
           integer("CalPeriod", 365), integer("MeasID", 1)}};
}

// Template 28: Sens@Ref code 3 of (1E-4, 0.0001), PreampGain code 120 of
// (-10, 0.1) is 2, MicCap code 146 of (1E-12, 0.01). TF_HP_S, RefTemp and
// MeasID hold all ones.
inline Image template28() {
  BitImage image;
  image.put(28, 8).put(3, 16).put(120, 8).put(0, 2).put(1, 1).put(146, 8).put(255, 8).put(0, 8).put(31, 5);
  calibration(image, 6000, "ABC", 0, 2047);
  return {
      28,
      "I28",
      image.bytes(),
      {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"), choice("ACDCCoupling", 1, "AC"),
       real("Sens@Ref", 0.0001000600120008), real("PreampGain", 2.0), choice("FieldType", 0, "Pressure"),
       choice("PolarVolt", 1, "200 V"), real("MicCap", 1.8014618825407588e-11), none("TF_HP_S"), real("RefFreq", 0.35),
       none("RefTemp"), date("CalDate", 6000), text("CalInitials", "ABC"), integer("CalPeriod", 0), none("MeasID")}};
}

// Template 29: Sens@Ref code 1 of (1E-4, 0.0001) is 1.0002E-4, RefFreq code
// 2 of (0.35, 0.0175). CalDate holds all ones.
inline Image template29() {
  BitImage image;
  image.put(29, 8).put(1, 16).put(2, 2).put(0, 1).put(146, 8).put(0, 8).put(2, 8).put(10, 5).put(165, 8);
  calibration(image, 0xFFFF, "XYZ", 30, 9);
  return {29,
          "I29",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"),
           real("Sens@Ref", 0.00010002000000000001), choice("FieldType", 2, "Random incidence"),
           choice("PolarVolt", 0, "0 V"), real("MicCap", 1.8014618825407588e-11), real("TF_HP_S", 0.1),
           real("RefFreq", 0.3749287499999999), real("RefTemp", 25.0), real("RefPres", 101250.0), none("CalDate"),
           text("CalInitials", "XYZ"), integer("CalPeriod", 30), integer("MeasID", 9)}};
}

// Template 31, a pressure transmitter from 0 to 1E6 (0x49742400) with a
// 4 to 20 mA loop (codes 200 and 1000 of ConRes(0, 0.00002)), supplied with
// 24 V (9 to 30 V: codes 47, 17 and 59 of ConRes(0.5, 0.5)); RespTime code
// 20 of (1E-6, 0.15).
inline Image template31() {
  BitImage image;
  image.put(31, 8).put(2, 6).put(0, 32).put(0x49742400, 32).put(200, 11).put(1000, 11);
  image.put(47, 6).put(17, 6).put(59, 6).put(20, 6);
  calibration(image, 7500, "LOP", 365, 42);
  return {
      31,
      "I31-2",
      image.bytes(),
      {choice("ElecSigType", 1, "Current Sensor"), real("MinPhysVal", 0.0), real("MaxPhysVal", 1e6),
       real("MinElecVal", 0.004), real("MaxElecVal", 0.02), choice("MapMeth", 0, "Linear"), real("ExciteAmplNom", 24.0),
       real("ExciteAmplMin", 9.0), real("ExciteAmplMax", 30.0), real("RespTime", 0.0001900496377488081),
       date("CalDate", 7500), text("CalInitials", "LOP"), integer("CalPeriod", 365), integer("MeasID", 42)}};
}

// Template 32, a temperature sensor from -50 to 150 degrees (0xC2480000,
// 0x43160000) over 80 to 160 Ohm (0x42A00000, 0x43200000), 4-wire;
// ExciteAmplMax code 67 of (1E-6, 0.035). RespTime holds all ones.
inline Image template32() {
  BitImage image;
  image.put(32, 8).put(3, 6).put(0xC2480000, 32).put(0x43160000, 32).put(0x42A00000, 32).put(0x43200000, 32);
  image.put(2, 2).put(67, 8).put(63, 6);
  calibration(image, 7001, "R.S", 180, 0);
  return {32,
          "I32-3",
          image.bytes(),
          {choice("ElecSigType", 2, "Resistance Sensor"), real("MinPhysVal", -50.0), real("MaxPhysVal", 150.0),
           real("MinElecVal", 80.0), real("MaxElecVal", 160.0), choice("MapMeth", 0, "Linear"),
           choice("WiringMode", 2, "4-wire"), real("ExciteAmplMax", 9.304929883900687e-05), none("RespTime"),
           date("CalDate", 7001), text("CalInitials", "R.S"), integer("CalPeriod", 180), integer("MeasID", 0)}};
}

// Template 34, an LVDT over +-2^-7 (0xBC000000, 0x3C000000) with +-0.5 V/V
// (0xBF000000, 0x3F000000), 5-wire, excited with 3 V (1 to 7 V: codes 29, 9
// and 69 of ConRes(0.1, 0.1)) at codes 100, 0 and 200 of ConRelRes(50,
// 0.015); PhaseNom code 140 of (-90, 0.75) is 15; SensorImped code 1000 of
// (1, 0.0025); RespTime code 1 of (1E-6, 0.15) is 1.3E-6.
inline Image template34() {
  BitImage image;
  image.put(34, 8).put(5, 6).put(0xBC000000, 32).put(0x3C000000, 32).put(0xBF000000, 32).put(0x3F000000, 32);
  image.put(1, 2).put(29, 9).put(9, 9).put(69, 9).put(100, 8).put(0, 8).put(200, 8).put(140, 8).put(1000, 12);
  image.put(1, 6);
  calibration(image, 7200, "LVD", 365, 11);
  return {34,
          "I34-5",
          image.bytes(),
          {choice("ElecSigType", 4, "LVDT Sensor"),
           real("MinPhysVal", -0.0078125),
           real("MaxPhysVal", 0.0078125),
           real("MinElecVal", -0.5),
           real("MaxElecVal", 0.5),
           choice("MapMeth", 0, "Linear"),
           choice("LVDTWiring", 1, "5-wire"),
           real("ExciteAmplNom", 3.0),
           real("ExciteAmplMin", 1.0),
           real("ExciteAmplMax", 7.0),
           real("ExciteFreqNom", 960.9315990428149),
           real("ExciteFreqMin", 50.0),
           real("ExciteFreqMax", 18467.790760779622),
           real("PhaseNom", 15.0),
           real("SensorImped", 146.57562561109216),
           real("RespTime", 1.3e-6),
           date("CalDate", 7200),
           text("CalInitials", "LVD"),
           integer("CalPeriod", 365),
           integer("MeasID", 11)}};
}

// Template 35, a quarter-bridge gage over +-2^-9 (0xBB000000, 0x3B000000):
// GageFactor code 20500 of ConRes(0, 0.0001) is 2.05, GageRes code 29290 of
// ConRelRes(1, 0.0001), PoissonCoef code 60 of (0, 0.005) is 0.3, excited
// with 5 V (1 to 10 V).
inline Image template35() {
  BitImage image;
  image.put(35, 8).put(0xBB000000, 32).put(0x3B000000, 32).put(20500, 16).put(29290, 18).put(60, 7).put(0, 2);
  image.put(49, 9).put(9, 9).put(99, 9);
  calibration(image, 7777, "SG_", 365, 3);
  return {35,
          "I35",
          image.bytes(),
          {choice("ElecSigType", 3, "Bridge Sensor"), choice("MapMeth", 5, "Bridge"), real("MinPhysVal", -0.001953125),
           real("MaxPhysVal", 0.001953125), real("GageFactor", 2.05), real("GageRes", 349.8184403713726),
           real("PoissonCoef", 0.3), choice("BridgeType", 0, "Quarter"), real("ExciteAmplNom", 5.0),
           real("ExciteAmplMin", 1.0), real("ExciteAmplMax", 10.0), date("CalDate", 7777), text("CalInitials", "SG_"),
           integer("CalPeriod", 365), integer("MeasID", 3)}};
}

// Template 38, a thermistor from -40 to 150 degrees with the coefficients
// 2^-10, 2^-12 and 2^-27; ExciteAmplMax code 10 of (1E-6, 0.035), DissConst
// code 80 of (1E-4, 0.02), RespTime code 30 of (1E-6, 0.15).
inline Image template38() {
  BitImage image;
  image.put(38, 8).put(233, 11).put(423, 11).put(0x3A800000, 32).put(0x39800000, 32).put(0x32000000, 32);
  image.put(10, 8).put(80, 8).put(30, 6);
  calibration(image, 8100, "NTC", 90, 5);
  return {38,
          "I38",
          image.bytes(),
          {choice("ElecSigType", 2, "Resistance Sensor"), choice("MapMeth", 3, "Thermistor"), real("MinPhysVal", -40.0),
           real("MaxPhysVal", 150.0), real("SH_A", 0.0009765625), real("SH_B", 0.000244140625),
           real("SH_C", 7.450580596923828e-09), real("ExciteAmplMax", 1.9671513572895663e-06),
           real("DissConst", 0.0023049799069873294), real("RespTime", 0.0026199956436499475), date("CalDate", 8100),
           text("CalInitials", "NTC"), integer("CalPeriod", 90), integer("MeasID", 5)}};
}

// Template 39, a potentiometer over 0 to 0.25 (0x3E800000) with 0.01 to 0.99
// V/V (codes 500 and 49500 of ConRes(0, 0.00002)), SensorImped code 46054 of
// (1, 0.0001), excited with 10 V (1 to 15 V).
inline Image template39() {
  BitImage image;
  image.put(39, 8).put(6, 6).put(0, 32).put(0x3E800000, 32).put(500, 16).put(49500, 16).put(46054, 18);
  image.put(99, 9).put(9, 9).put(149, 9).put(0, 6);
  calibration(image, 6543, "POT", 730, 2046);
  return {39,
          "I39-6",
          image.bytes(),
          {choice("ElecSigType", 5, "Potentiometric Voltage Divider Sensor"), real("MinPhysVal", 0.0),
           real("MaxPhysVal", 0.25), real("MinElecVal", 0.01), real("MaxElecVal", 0.99), choice("MapMeth", 0, "Linear"),
           real("SensorImped", 9995.387772109976), real("ExciteAmplNom", 10.0), real("ExciteAmplMin", 1.0),
           real("ExciteAmplMax", 15.0), real("RespTime", 1e-6), date("CalDate", 6543), text("CalInitials", "POT"),
           integer("CalPeriod", 730), integer("MeasID", 2046)}};
}

// Template 41, two segments over the electrical domain: 0.5 + x from 0 and
// -0.25 x^2 from code 33333 of ConRes(0, 0.0015) with the offset 50.
inline Image template41() {
  BitImage image;
  calibration(image.put(41, 8), 8200, "CRV", 365, 8).put(0, 1).put(2, 5);
  image.put(0, 16).put(0, 32).put(2, 5).put(0, 8).put(0x3F000000, 32).put(1, 8).put(0x3F800000, 32);
  image.put(33333, 16).put(0x42480000, 32).put(1, 5).put(2, 8).put(0xBE800000, 32);
  return {41,
          "I41",
          image.bytes(),
          {date("CalDate", 8200), text("CalInitials", "CRV"), integer("CalPeriod", 365), integer("MeasID", 8),
           choice("CalCurve_Domain", 0, "Electrical"), real("CalCurve_SegStart", 0.0), real("CalCurve_Offset", 0.0),
           integer("CalCurve_Power", 0), real("CalCurve_Coef", 0.5), integer("CalCurve_Power", 1),
           real("CalCurve_Coef", 1.0), real("CalCurve_SegStart", 49.9995), real("CalCurve_Offset", 50.0),
           integer("CalCurve_Power", 2), real("CalCurve_Coef", -0.25)}};
}

// Template 42, three rows around the reference frequency (code 500 of
// ConRelRes(0.01, 0.01)): codes 300 and 700 of the same, amplitude codes
// 1000 and 1100 of ConRes(-20, 0.02) are 0 and 2 dB, phase codes 500 and
// 250 of ConRes(-180, 0.36) are 0 and -90 degrees; the last row holds all
// ones.
inline Image template42() {
  BitImage image;
  calibration(image.put(42, 8), 8300, "FRT", 365, 9).put(500, 10).put(3, 7);
  image.put(300, 10).put(1000, 11).put(500, 10).put(700, 10).put(1100, 11).put(250, 10);
  image.put(1023, 10).put(2047, 11).put(1023, 10);
  return {42,
          "I42",
          image.bytes(),
          {date("CalDate", 8300), text("CalInitials", "FRT"), integer("CalPeriod", 365), integer("MeasID", 9),
           real("FreqResp_RefFreq", 199.56569135453532), real("FreqResp_Freq", 3.802345080615357),
           real("FreqResp_Ampl", 0.0), real("FreqResp_Phase", 0.0), real("FreqResp_Freq", 10474.184831053863),
           real("FreqResp_Ampl", 2.0), real("FreqResp_Phase", -90.0), none("FreqResp_Freq"), none("FreqResp_Ampl"),
           none("FreqResp_Phase")}};
}

// Template 43: Sens@Ref code 22290 of (5E-15, 0.00015), TF_HP_S code 10 of
// (0.005, 0.03), TF_SP code 150 of (10, 0.03), TempCoef code 28 of (-0.8,
// 0.025) is -0.1, RefFreq code 100 of (0.35, 0.0175).
inline Image template43() {
  BitImage image;
  image.put(43, 8).put(22290, 16).put(0, 16).put(10, 8).put(150, 8).put(28, 6).put(100, 8).put(8, 5).put(0, 2);
  image.put(2, 2);
  calibration(image, 9100, "F.T", 365, 15);
  return {43,
          "I43",
          image.bytes(),
          {choice("ElecSigType", 0, "Voltage Sensor"), choice("MapMeth", 0, "Linear"), choice("ACDCCoupling", 1, "AC"),
           real("Sens@Ref", 4.005545532151441e-12), real("AmpGain", 1e6), real("TF_HP_S", 0.008954238482714273),
           real("TF_SP", 62499.967241629005), real("TempCoef", -0.1), real("RefFreq", 10.916992794088294),
           real("RefTemp", 23.0), choice("ForceDir", 0, "Compression"), choice("Direction", 2, "z"),
           date("CalDate", 9100), text("CalInitials", "F.T"), integer("CalPeriod", 365), integer("MeasID", 15)}};
}

// The images of the templates the template model builds by hand as well.
inline std::vector<Image> all() {
  return {template25(), template30(), template33(), template36(), template37(), template40()};
}

// The images of every standard template, 25 to 43.
inline std::vector<Image> standard() {
  return {template25(), template26(), template27(), template28(), template29(), template30(), template31(),
          template32(), template33(), template34(), template35(), template36(), template37(), template38(),
          template39(), template40(), template41(), template42(), template43()};
}

}  // namespace golden
