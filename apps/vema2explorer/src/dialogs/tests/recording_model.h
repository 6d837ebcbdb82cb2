// A system model whose EEPROM operations answer what a test sets and
// record their calls, for the answers the simulated boards never give
// (a failed read, a refused write protection, a failed erase). Every other
// operation is the unstarted model's own.
#pragma once
#include <string>
#include <vector>

#include "exq/system_model.h"

namespace eeprom_test {

// Stands in for the system model behind the EEPROM dialogs: a test fills the public answer fields,
// hands the model to the code under test, and afterwards compares the lines in calls. Reads copy a
// ReadAnswer out through answer(), while writes, protection, erases and the board reinitialisation
// go through record(), which notes the call before giving the chosen result. Result codes follow
// the model's convention that 0 is success. Reads and listing getters leave no line in calls.
struct ReadAnswer {
  std::int32_t result = 0;
  std::string name, model, version, serial;
  bool fromEeprom = true;
};

class RecordingModel : public exq::SystemModel {
 public:
  RecordingModel() : SystemModel(false) {}

  ReadAnswer base, con, device;
  // Handed out by readRegBar1 for any board and register; 33554433 is 0x02000001.
  std::int32_t word = 33554433;
  std::int32_t wordResult = 0;
  std::vector<exq::EepromListingEntry> baseEntries, conEntries;
  std::vector<exq::PeripheralEntry> peripherals;
  // Shared answers: writeResult serves the base, con and peripheral writes alike, and eraseResult
  // both erases, so one test cannot make only one of them fail.
  std::int32_t writeResult = 0, protectResult = 0, eraseResult = 0;
  // One line per call: its name and arguments, blank-separated.
  std::vector<std::string> calls;

  std::int32_t readBaseEeprom(std::int32_t, std::string& n, std::string& m, std::string& v, std::string& s,
                              bool& e) override {
    return answer(base, n, m, v, s, e);
  }
  std::int32_t readConEeprom(std::int32_t, std::string& n, std::string& m, std::string& v, std::string& s,
                             bool& e) override {
    return answer(con, n, m, v, s, e);
  }
  std::int32_t readDeviceEeprom(std::int32_t, std::string& n, std::string& m, std::string& v, std::string& s,
                                bool& e) override {
    return answer(device, n, m, v, s, e);
  }
  // Unlike the EEPROM reads, this sets the value even when wordResult reports a failure.
  std::int32_t readRegBar1(std::int32_t, std::int32_t& value) override {
    value = word;
    return wordResult;
  }
  // The getters return references to the test's own vectors, so entries changed later show through
  // without another call.
  const std::vector<exq::EepromListingEntry>& getBaseEepromEntries() const override { return baseEntries; }
  const std::vector<exq::EepromListingEntry>& getConEepromEntries() const override { return conEntries; }
  const std::vector<exq::PeripheralEntry>& getPeripheralEntries() const override { return peripherals; }

  // The writes take s first, whereas the reads give the serial last; the recorded line keeps the
  // order of the write's parameters.
  std::int32_t writeBaseEeprom(std::int32_t b, std::string s, std::string n, std::string m, std::string v) override {
    return record(writeResult, "writeBaseEeprom", b, {s, n, m, v});
  }
  std::int32_t writeConEeprom(std::int32_t b, std::string s, std::string n, std::string m, std::string v) override {
    return record(writeResult, "writeConEeprom", b, {s, n, m, v});
  }
  std::int32_t writePeripheralEeprom(std::int32_t b, std::string s, std::string n, std::string m,
                                     std::string v) override {
    return record(writeResult, "writePeripheralEeprom", b, {s, n, m, v});
  }
  std::int32_t setFirmwareWriteProtect(std::int32_t b, bool on) override {
    return record(protectResult, "setFirmwareWriteProtect", b, {on ? "on" : "off"});
  }
  std::int32_t eraseBaseEeprom(std::int32_t b) override { return record(eraseResult, "eraseBaseEeprom", b, {}); }
  std::int32_t eraseDeviceEeprom(std::int32_t b) override { return record(eraseResult, "eraseDeviceEeprom", b, {}); }
  std::int32_t reinitBoard(std::int32_t b) override { return record(0, "reinitBoard", b, {}); }
  // Notes only whether an item was passed, without a board number, and always succeeds.
  std::int32_t refreshBoardItem(const exq::SystemTreeItemPtr& item) override {
    calls.push_back(std::string("refreshBoardItem ") + (item ? "item" : "none"));
    return 0;
  }

 private:
  static std::int32_t answer(const ReadAnswer& a, std::string& n, std::string& m, std::string& v, std::string& s,
                             bool& e) {
    // A failed read leaves the caller's five outputs untouched, so a test can see whether stale
    // values are used.
    if (a.result != 0) return a.result;
    n = a.name;
    m = a.model;
    v = a.version;
    s = a.serial;
    e = a.fromEeprom;
    return 0;
  }
  std::int32_t record(std::int32_t result, const char* name, std::int32_t board,
                      const std::vector<std::string>& arguments) {
    std::string line = std::string(name) + " " + std::to_string(board);
    // Brackets keep empty or blank-holding arguments visible: board 1 with "A", "" gives
    // "writeBaseEeprom 1 [A] []", and a call without arguments ends after the board number.
    for (const std::string& argument : arguments) line += " [" + argument + "]";
    calls.push_back(line);
    return result;
  }
};

}  // namespace eeprom_test
