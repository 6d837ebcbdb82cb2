// The polling back ends: the block of current-value registers on BAR 1 of
// the 43xx MULTI boards and of the second-generation chassis controller,
// which of its registers the channels in use want, and the polling enable
// bit of the control register after the block.
#pragma once
#include <cstdint>
#include <memory>
#include <utility>

#include "BoardBackendInterfaces.h"

namespace polling {

// The control register's read-modify-write, common to both families. It
// runs under the board's polling lock, which the refresh and the rebuild of
// the current-value array take too.
class PollingBackendAvalon : public IfPollingBackend {
 public:
  static constexpr std::uint32_t kEnableBit = 0x2;

  int stopPolling() override;
  int setPollingEnabled(bool enable) override;
  bool isPollingEnabled() const override;
  std::pair<std::uint32_t, std::uint32_t> getPolledRegisterRange() const override { return {kFirst, control_}; }

  int boardIndex() const { return board_; }
  std::uint32_t controlRegister() const { return control_; }

 protected:
  // The value block starts at 0xE00 and ends at the control register.
  static constexpr std::uint32_t kFirst = 0xE00;
  PollingBackendAvalon(int board, std::uint32_t control) : board_(board), control_(control) {}
  bool validBoard() const;

 private:
  int board_;
  std::uint32_t control_;
};

// The second-generation chassis controller: 0xE00..0xE2B, four counters
// (Used, UsedSub), the board counter, digital input 0; control 0xE2C.
class PollingBackendCC final : public PollingBackendAvalon {
 public:
  explicit PollingBackendCC(int board) : PollingBackendAvalon(board, 0xE2C) {}
  bool isRegisterPolled(std::uint32_t offset) const override;
};

// The 43xx MULTI boards: 0xE00..0xE37, eight AI channels, two counters
// (Used, UsedSub), the board counter; control 0xE38.
class PollingBackendMulti final : public PollingBackendAvalon {
 public:
  explicit PollingBackendMulti(int board) : PollingBackendAvalon(board, 0xE38) {}
  bool isRegisterPolled(std::uint32_t offset) const override;
};

// From "Updater/PollingType" (any letter case): "Polling_43xx_MULTI" or
// "Polling_CC2"; empty for an invalid board index, a board without
// description, a missing key or any other name.
std::shared_ptr<IfPollingBackend> createPollingBackend(int board);
void registerPollingBackends();

}  // namespace polling
