// The analog reference of a board family: the strategy that brings the
// stored reference settings into the hardware and writes a raw calibration
// PWM code, its factory, and the calibration of the 41xx boards.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace pugi {
class xml_node;
}

namespace param_update_a_ref {

class IfUpdateARef {
 public:
  virtual ~IfUpdateARef() = default;
  // Library result codes; only analog reference 0 exists (300012 for others).
  virtual int updateHardware(int board, int channel) = 0;
  virtual int setCalPwm(int board, int code) = 0;
};

// The updater that "Updater/ARefUpdateType" of the board's description names
// (compared without regard to case); empty for a board outside 0..128, a
// missing key or an unknown name. A new one for every call. Throws
// "Singleton not instantiated" without a board manager.
std::shared_ptr<IfUpdateARef> createUpdateARef(int board);
// A family's updater, entered under its "Updater/ARefUpdateType" name from
// the family's registration unit (before main); the built-in names win.
// Always true.
using ARefUpdaterMaker = std::shared_ptr<IfUpdateARef> (*)();
bool registerARefUpdater(const char* name, ARefUpdaterMaker maker);
// Whether the library holds the updater of the name (without regard to
// case); a name on the pending strategy list is not held.
bool knowsARefUpdater(std::string_view name);

// A board without an adjustable reference: nothing is written.
class ARefNone final : public IfUpdateARef {
 public:
  int updateHardware(int board, int channel) override;
  int setCalPwm(int board, int code) override;
};

// The 41xx boards: the reference voltage becomes a PWM code in bits 0..19 of
// BAR1 register 0x140 through the calibration points of the base EEPROM.
class Korva41xx final : public IfUpdateARef {
 public:
  int updateHardware(int board, int channel) override;
  // 100010 for a code outside 0..0xFFFFF, or when the register cannot be
  // read or written; bits 20..31 of the register are kept.
  int setCalPwm(int board, int code) override;
};

// Calibration points: reference voltage → PWM code.
using CalPoints = std::map<float, std::int32_t>;

// Pairs every "ID…" child of calMethod (its text the voltage) with the
// child of the same name of baseCal (its text the code); a voltage already
// present keeps its first code. A point whose text is not a number is left
// out and logged. Returns 0.
int parseCalPointNodes(const pugi::xml_node& calMethod, const pugi::xml_node& baseCal, CalPoints& points);
// The points of "CalMethod/IntRef" and "BaseCal/IntRef" of the board's base
// EEPROM document: 100010 when the document or a node is missing.
int getCalPoints_4130(int board, int channel, CalPoints& points);
// The PWM code for `volts` on the line through the two points around it (or
// the two nearest at either end), rounded half away from zero; an exact
// point gives its own code. None with fewer than two points or a code
// beyond 32 bits.
std::optional<std::int64_t> interpolateCalPwm(const CalPoints& points, float volts);

}  // namespace param_update_a_ref
