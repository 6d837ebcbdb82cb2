// The timing updater of the modular network nodes: the configuration text
// of the node's ptp4l daemon composed from the synchronisation settings,
// the restart of the node's PTP function when the text or the PTP role
// changes, the persisted PTP role and the board time from the PC clock.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UpdateTiming.h"

namespace param_update_timing {

// The requests of the PTP management protocol in the text form of the
// linuxptp management client ("GET SLAVE_ONLY", ...). This system has no
// transport to a daemon: every query answers 0 with an empty answer.
class PtpManagementClient {
 public:
  using Answer = std::map<std::string, std::string>;
  int query(const std::vector<std::string>& requests, Answer& answer);
  // The value of the key; the empty text when the answer lacks it.
  static std::string getValue(const Answer& answer, const std::string& key);
};

// Whether two configuration texts differ in their sets of distinct lines
// (split at every CR and LF); the lines only the new text has are appended
// to `changes`, each with a line feed, in byte order.
bool diffPtp4lConfigs(const std::string& newText, const std::string& oldText, std::string& changes);

// The daemon's configuration text for a role: kind 0 none, 1 master (the
// board's RJ45 output record), 2 slave (its input record); another kind
// has the shared settings alone.
std::string composePtp4lText(int kind, int board);

class UpdateTimingQuelta final : public IfUpdateTiming, public PersistentSettings {
 public:
  // On simulated boards the node starts as PTP slave, with the slave text
  // of its own board, composed when first needed: the board's records are
  // not all there while its back ends are made.
  explicit UpdateTimingQuelta(int board);

  bool hasBoardTiming(int board) override;
  bool isBoardInTimingMode(int board) override;
  // Composes the text for the requested role and restarts PTP when needed:
  // 0, or the restart's failure.
  int updateHardware(int board) override;
  // Restarts PTP once after construction (the daemon's offset is never
  // known here): 0, or the restart's failure.
  int issueResync(int board) override;
  // 0; state 1 on simulated boards, else 0.
  int getTimingState(int board, std::int32_t* state) override;
  int updateSystemTimeStruct(int board) override;
  int updateAcqStartTimeStruct(int board) override;
  int readMcuByte(int board, std::uint32_t address, std::uint8_t* byte) override;
  int writeMcuByte(int board, std::uint32_t address, std::uint8_t byte) override;
  std::string getPtp4lConfig() const override;
  std::optional<std::reference_wrapper<PersistentSettings>> getPersistentSettings() override {
    return std::ref<PersistentSettings>(*this);
  }

  // Kind 0 none, 1 master, 2 slave: true when the text composed differs
  // from the current one, which it then replaces.
  bool setupPtp4l(int kind, int board);
  // Sets the node's resynchronisation bit: 0, 100101 or 100102.
  int restartPTP(int board);
  // The text for the role, and a restart when the text or the role
  // changed: the restart's result, 0 without one.
  int configureTiming(int role, int board);
  int queryPtpRole();
  // 774: the node's PTP time is not read here.
  int updateSystemTimeStructbyPTPTime(int board);
  // The PC clock in UTC.
  int updateSystemTimeStructbySystemTime(int board);

 private:
  // The simulated node's first slave text, once.
  void composeInitialText() const;

  PtpManagementClient client_;
  int board_;
  mutable bool initialTextPending_ = false;
  mutable std::string config_;
  bool m_fpga_is_synched = false;
};

}  // namespace param_update_timing
