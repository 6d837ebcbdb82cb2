// The server's command executor: forwards commands to the device library
// and runs the server's own ones (measurement start, stop and set-up, the
// library reload, measurement settings, relay commands, versions, waits,
// EEPROM backup files).
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "korva_cal/cal_measurement.h"
#include "korva_cal/command_executor.h"

class KorvaAccess;
namespace pickering_pil {
class PickeringPilInterface;
}

namespace korva_cal {

// The 13 item names a get answers from the measurement's results, compared
// case-sensitively.
const std::set<std::string>& resultKeywords();

// The offset-compensation text of a library answer whose check passed (0),
// else "Passed = " and the check's state with 100010; an answer that does
// not parse becomes empty with 100010.
std::int32_t offsetCompensationAnswer(std::string& document);

// The relay module's status while its support is off.
inline constexpr const char* kRelayDisabledText =
    "Pickering PIL: support disabled (enable in Settings -> \"Pickering PXI Relay Module\", with \"-e 1\", or "
    "\"EnablePickering=true\" in settings.ini)";

struct VersionInfo {
  std::string server;  // "8.3.1 [c]"
  std::string api;
  std::string driver;
};

class KorvaCalCommandExecutor : public IfKorvaCalCommandExecutor {
 public:
  // A wait longer than this is refused: a stop waits for a running wait.
  static constexpr std::int32_t kLongestWaitMs = 600000;

  KorvaCalCommandExecutor(std::shared_ptr<KorvaAccess> access,
                          std::shared_ptr<pickering_pil::PickeringPilInterface> relay, bool relaySupport,
                          std::shared_ptr<IfCalMeasurement> measurement, VersionInfo versions,
                          std::map<std::string, std::string> paths);

  std::int32_t executeSimpleCommand(commands::CMD cmd, std::string& answer) override;
  std::int32_t executeCommandArg1(commands::CMD cmd, std::int32_t arg, std::string& answer) override;
  std::int32_t executeSetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int32_t value) override;
  std::int32_t executeSetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::int64_t value) override;
  std::int32_t executeGetIntCommand32(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override;
  std::int32_t executeGetIntCommand64(commands::CMD cmd, std::int32_t board, std::int32_t id,
                                      std::string& answer) override;
  std::int32_t executeSetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& value) override;
  std::int32_t executeGetStrCommand(commands::CMD cmd, const std::string& target, const std::string& item,
                                    const std::string& arg, std::string& answer) override;

  // How the reload command opens the library and the boards again once it
  // released them; without one: load, then KorvaAccess's
  // openSystemForMeasurement. The result is logged, never answered.
  void setSystemOpener(std::function<std::int32_t()> opener) { opener_ = std::move(opener); }

  // After the boards were opened anew no result keyword answers a value
  // until a start answers 0; an executor made to replace this one keeps it.
  void withdrawResults() { resultsWithdrawn_.store(true); }
  bool resultsWithdrawn() const { return resultsWithdrawn_.load(); }

 private:
  // The string items the server answers itself; handled false sends the
  // command on to the library unchanged. The get form writes its answer
  // into value.
  std::int32_t handleHardwareCheck(const std::string& target, const std::string& item, std::string& value,
                                   bool& handled);
  std::int32_t handleInternalTest(const std::string& target, const std::string& item, const std::string& value,
                                  bool& handled);
  // The library's code for a string query (its length alone is read): how
  // it answers a target the server refuses or a board it does not have.
  std::int32_t libraryCode(const std::string& target, const std::string& item);
  // The server's own numeric codes; false for a code the library takes.
  bool runSpecialCode(std::int32_t board, std::int32_t code, std::int32_t value, std::int32_t& result);
  std::int32_t reloadLibrary();

  std::shared_ptr<KorvaAccess> access_;
  std::shared_ptr<pickering_pil::PickeringPilInterface> relay_;
  bool relaySupport_;
  std::shared_ptr<IfCalMeasurement> measurement_;
  VersionInfo versions_;
  std::map<std::string, std::string> paths_;
  std::function<std::int32_t()> opener_;
  // Set by a library reload and by a start that did not answer 0, cleared
  // by a start that did: while set, no result keyword answers a value.
  std::atomic<bool> resultsWithdrawn_{false};
};

}  // namespace korva_cal
