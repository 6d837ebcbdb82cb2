// The sync-output back ends of a board: they turn the settings of a
// sync-output connector ("BNC", "AUX", "RJ45") into the properties of the
// board's frequency-output or internal-signal routes, set through the
// string command router; the next update command writes them. They write
// no registers themselves.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "BoardSyncRecords.h"
#include "Scalar.h"

namespace Prop {
class Property;
}

namespace sync_out {

class IfSyncOutBackend {
 public:
  explicit IfSyncOutBackend(int board) : m_boardno(board) {}
  virtual ~IfSyncOutBackend() = default;
  // The frequency the output will really produce for the request; the
  // frequency property's "Numerator" is the clock it is divided from.
  virtual RationalScalar adjustFrequency(const Prop::Property* frequencyProperty, const RationalScalar& requested) = 0;
  // The route settings that follow from the connector's record after a
  // change of its mode.
  virtual int updateImplicitSettings(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode,
                                     std::string connector) = 0;
  virtual int setupFrequency(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector,
                             const RationalScalar& frequency, const Prop::Property* frequencyProperty) = 0;
  virtual int setupContinuousOut(BOARD_ACQUISITION_SYNC_OUT_PROP& record, int syncInMode, std::string connector) = 0;

 protected:
  int m_boardno;
};

// The board's back end by its description's "AcqCtrl/SyncOut":
// "timingv3compatible", "cc2compatible" or "bresk" (any case); empty for
// another text, no key, or an index outside 0..128.
std::shared_ptr<IfSyncOutBackend> createSyncOutBackend(int board);
// Registers the three back ends in the board back ends' factory.
void registerSyncOutBackends();

// The fractional divider of a frequency output: the clock divided by the
// whole part b of the frequency is `divider` periods, with one more period
// every `interval` periods as `numerator` of `denominator` says.
struct DividerParameters {
  std::uint32_t clock = 0;
  std::uint32_t divider = 0;
  std::uint32_t interval = 0;
  std::uint32_t denominator = 0;
  std::uint32_t numerator = 0;
};
// All 0 but the clock for a frequency below 1.
DividerParameters calculateDividerParameters(float frequency, std::uint32_t clock);
// "Divider", "ClkInterval", "ClkDenom" and "ClkNum" of frequency output 1.
int updateFreqOutdividers(int board, const DividerParameters& parameters);

// The "Frequency" setting of a connector's sync-out mode below the board's
// sync-in mode in its property model; null when a level is missing.
const Prop::Property* findSyncOutFrequencyProperty(int board, std::uint32_t syncInMode, const std::string& connector,
                                                   std::uint32_t syncOutMode);

// The timing v3 back end's helpers (internal signals named by the board
// description's default settings of each connector and mode).
std::string makeDefaultSettingsPath(int board, std::uint32_t syncInMode, std::uint32_t syncOutMode,
                                    const std::string& connector);
// The internal signal's number; -1 when the description names none.
int getUsedIntSig(int board, std::uint32_t syncInMode, std::uint32_t syncOutMode, const std::string& connector);
// "IntSig<n>" of the first continuously running output (AUX, RJ45, BNC)
// while the acquisition's start and sync routes are "Low"; else "False".
std::string getStartSyncSignal(int board);
int setIntSigStartSync(int board, int signal, bool startSync);
int setIntSigDivider(int board, int signal, const RationalScalar& frequency, const Prop::Property* frequencyProperty);
int updateStartCondition(int board);

}  // namespace sync_out
