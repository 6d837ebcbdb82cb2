// The start/stop back ends of the boards: the register sequences that arm,
// start and stop a board's acquisition and read its acquisition state.
// A board description names its back end below "BoardSetup/BaseBoard" at
// "AcqCtrl/StartStop": "vema2" or "bresk" (without regard to case).
#pragma once
#include <cstdint>
#include <memory>

#include "BoardBackendInterfaces.h"

struct BOARD_PROP;

namespace korva {

// What the start and the stop of one board family do differently.
struct StartStopVariant {
  const char* startName;  // trace names
  const char* stopName;
  const char* stateName;
  // The stop asks the device layer to prepare just before the idle wait
  // instead of first.
  bool prepareStopLate;
  // The forced start needs the enable bit set, and keeps it.
  bool forcedStartOnlyWhenEnabled;
  // The stop clears the enable bit only when it is set (and complains
  // about a board that is not running only then).
  bool clearOnlyWhenEnabled;
  // State readings of the idle wait after the stop, 1 ms apart.
  int idleReadings;
};

// The sequences both families share. The board index comes with every
// call; the one thing kept between calls is which route fields the last
// start overwrote, so that the stop restores exactly those. Calls for one
// board are serialised by the command layer; getAcqState reads only the
// board's register.
class StartStopAcqSequence : public IfStartStopAcq {
 public:
  int startAcquisition(int board) override;
  int stopAcquisition(int board) override;
  int getAcqState(int board) override;

 protected:
  // Which route fields a start writes, and its wait before the start route.
  struct StartPlan {
    bool writeSyncRoute = false;
    bool writeStartRoute = false;
    std::uint32_t waitMs = 0;
  };
  explicit StartStopAcqSequence(const StartStopVariant& variant) : variant_(variant) {}
  virtual StartPlan planStart(int board, const BOARD_PROP& record) = 0;

 private:
  const StartStopVariant& variant_;
  bool syncRouteWritten_ = false;
  bool startRouteWritten_ = false;
};

// The PXI family's sequences: the routes are written only when their source
// is a constant level.
class StartStopAcqVema2 final : public StartStopAcqSequence {
 public:
  StartStopAcqVema2();

 protected:
  StartPlan planStart(int board, const BOARD_PROP& record) override;
};

// The network nodes' sequences: the routes depend on the operation mode,
// the external trigger and whether the board's timing updater keeps it in
// timing mode.
class StartStopAcqBresk final : public StartStopAcqSequence {
 public:
  StartStopAcqBresk();

 protected:
  StartPlan planStart(int board, const BOARD_PROP& record) override;
};

// The wait of a Vema2 start before its start route: 10 + trunc(10000 / rate)
// ms in single precision; 10 ms for a rate that is not above 0.
std::uint32_t startRouteWaitMs(float sampleRate);

// The back end the board's description names; empty for a board index
// outside 0..128, a board without description or key, or another name.
std::shared_ptr<IfStartStopAcq> createStartStopAcq(int board);

// Registers "vema2" and "bresk" in the back ends' factory (slot 23).
void registerStartStopAcqBackends();

}  // namespace korva
