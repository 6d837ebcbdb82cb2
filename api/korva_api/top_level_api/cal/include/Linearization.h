// The linearization tables of RTD and thermocouple channels: reading a
// channel's table from the board property document
// ("Variable/LinearizationTables"), the resistance range of an RTD
// temperature range and back, the 128 interpolation points of a channel and
// their write-out into the board's interpolation memory (BAR 1, 0x250 and
// 0x254..0x270).
//
// The tables' physical values are compared with the channel's range in the
// table's own "PhyValUnit": a range in another unit of the same kind is
// converted first, a range of another kind is refused (121212).
#pragma once
#include <cstdint>
#include <string>

#include "BoardProp.h"
#include "LinTable.h"
#include "ValueUnit.h"

class IfKADData;
namespace pugi {
class xml_node;
}

namespace KorvaLinearization {

inline constexpr int kInterpolPointCount = 128;
inline constexpr int kRtdPointCapacity = 129;
inline constexpr int kInterpolHWChannels = 8;
inline constexpr std::uint32_t kInterpolCtrl = 0x250;
inline constexpr std::uint32_t kInterpolData = 0x254;

using InterpolPoints = std::int32_t[kInterpolPointCount];
using RtdPoints = double[kRtdPointCapacity];

class TableBaseLinearization {
 public:
  // The channel's table into `table`: its points replaced, its attributes
  // merged. 100008 for a code without table, a missing table element or an
  // entry value that is no number; 100010 for a table without units or
  // entries, or an entry without attributes. Failures are logged.
  static int FillLinTableFromXML(const BOARD_AI_CHANNEL_PROP& channel, int board, lintable_t& table);
  // The table path of the channel's "LinearisationTable" code; 100008 and
  // an empty path for a code without table.
  static int GetTablePath(const BOARD_AI_CHANNEL_PROP& channel, std::string& path);
  // The table's electrical values at the physical values RangeMin +
  // InputOffset (low) and RangeMax + InputOffset (high), and its "Res0".
  // A bound beyond the table leaves its output as it was.
  static int GetRtdElectricalBounds(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, double& low,
                                    double& high, VALUEUNIT& res0);
  // The same for two physical values given in the channel's range unit.
  static int GetRtdElectricalBoundsAt(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, double at,
                                      double atHigh, double& low, double& high, VALUEUNIT& res0);
  // The physical values (in the range unit, rounded to three decimals, less
  // InputOffset) at two resistances of the connected sensor (SensorRes0),
  // from the board's property document.
  static int GetRtdPhysicalBounds(const BOARD_AI_CHANNEL_PROP& channel, int board, double low, double high,
                                  double& phyLow, double& phyHigh);
  // The table points of the channel's range, the point just below it first:
  // at most 129; more give 1 with count 0.
  static int CollectRtdPoints(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, RtdPoints& val,
                              RtdPoints& phy, int& count);
  // The channel's 128 interpolation points over [low, high), in memory order.
  static int CalcRtdInterpolPoints(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, double low,
                                   double high, InterpolPoints& points);
  // A kept table of 129 points into the channel's interpolation memory.
  static int WriteTableToHW(const lintable_t& table, const BOARD_AI_CHANNEL_PROP& channel, int board, int hwChannel);

  // The write-out of a channel, with the family's map from channel index to
  // hardware channel of the interpolation memory.
  class Updater {
   public:
    virtual ~Updater() = default;
    virtual int mapHWChannel(int board, int channel, int& hwChannel) = 0;
    // Switches the channel's linearization off ("none", not supported) or
    // writes its points: the RTD points from the table below `root`, any
    // other table from `table` (the channel's kept table).
    int update(const lintable_t& table, const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel, int board,
               int channelIndex);
  };
  // Hardware channel = channel index.
  class DefaultUpdater : public Updater {
   public:
    int mapHWChannel(int board, int channel, int& hwChannel) override;
  };
};

// The 128 points (memory order) into the memory of hardware channel 0..7:
// sixteen page selects with their data, then the enable word; the enable
// bits of the other channels stay. 775 when the control register cannot be
// read (nothing written), 776 at the first failed write, 100007 for a
// hardware channel outside 0..7.
int WriteInterpolPointsToHW(int board, int hwChannel, const InterpolPoints& points);

// The seams of the range conversions: the RTD bounds of a board's table
// (resistances in Ohm) and the table steps of the KAD RTD and thermocouple
// modes, which store the fitted table for the channel.
int rtdElectricalBoundsOfBoard(int board, const BOARD_AI_CHANNEL_PROP& channel, double low, double high,
                               double& electricalLow, double& electricalHigh, double& res0Ohm);
int rtdPhysicalBoundsOfBoard(int board, const BOARD_AI_CHANNEL_PROP& channel, double low, double high, double& phyLow,
                             double& phyHigh);
int kadLinearizedRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record, const IfKADData* adapter);

}  // namespace KorvaLinearization
