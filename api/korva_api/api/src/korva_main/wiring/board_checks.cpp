// The board checks: the virtual board's description runs the hardware
// check and keeps its document, and the AI "hardwarecheck" getter reads the
// same document for its channel keyword, the "hardwarecheckrange" getter the
// range check's document; the AI "amplifieroffset" and "sensoroffset"
// items start and cancel the balance checks and their getters read the
// checks' result document.
#include <string>

#include "BalanceChecksAI.h"
#include "HardwareChecks.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireBoardChecks() {
  korva_seams::SetHardwareCheck.fill(
      [](int board, int channel, const std::string& value) { return SetHardwareCheck(board, channel, "", value); });
  korva_seams::GetHardwareCheck.fill(
      [](int board, int channel, std::string& text) { return GetHardwareCheck(board, channel, "", text); });
  korva_seams::getHardwareCheckResult.fill(&getHardwareCheckResult);
  korva_seams::getHardwareCheckRangeResult.fill(&getHardwareCheckRangeResult);
  korva_seams::getAmplifierBalanceCheckResults.fill([](int board, int channel, std::string& text) {
    return balance::getBalanceCheckResults(board, channel, balance::kAmplifierBalance, text);
  });
  korva_seams::performAmplifierBalanceCheck.fill(&balance::performAmplifierBalanceCheck);
  korva_seams::performSensorBalanceCheck.fill(&balance::performSensorBalanceCheck);
  korva_seams::cancelBalanceCheck.fill(&balance::cancelBalanceCheck);
  korva_seams::getSensorBalanceCheckResults.fill([](int board, int channel, std::string& text) {
    return balance::getBalanceCheckResults(board, channel, balance::kSensorBalance, text);
  });
}

}  // namespace korva_driver::wiring
