// The counter update pass: the flagged counter channels of a board get
// their input-select and mode registers and their trigger thresholds, and
// the scan layout learns how many counter values a scan carries.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

struct BOARD_CNT_CHANNEL_PROP;
namespace param_update_cnt {
class IfChannelUpdateCnt;
}

// The board's counter strategy (back-end slot 8); null without one.
std::shared_ptr<param_update_cnt::IfChannelUpdateCnt> boardCntStrategy(int board);

// nChannelNo: a channel, 100000 for all, 100001 for the counter group. At
// most channels 0..15 are programmed. Results of the channels are merged
// (a later warning never hides an earlier error).
int ParamUpdateChannelCNT(int nBoardNo, int nChannelNo);

// Programs one channel's CNT_SEL and CNT_MODE (written only when they
// change), then its thresholds. 100010 when a register cannot be read (then
// nothing is written) or written; otherwise the threshold step's result.
int updateCntRegister(int nBoardNo, int nChannelNo);
// The 8-bit selector of an input from the board's counter strategy; 0
// without a strategy or for a source or inversion its maps do not hold.
std::uint8_t selectCntInput(int board, int channel, std::uint32_t source, std::uint32_t inverted);

// Register composition, read value in, new value out.
struct CntRegisterAddresses {
  std::uint32_t sel;
  std::uint32_t mode;
};
// Boards of archetype 18 place channels 4 and up 16 bytes further.
CntRegisterAddresses cntRegisterAddresses(std::int32_t archetype, int channel);
// The 3-bit code of an input filter value (0 for markers and unknown values).
std::uint32_t cntFilterCode(float value);
struct CntInputSelectors {
  std::uint8_t a = 0;
  std::uint8_t b = 0;
  std::uint8_t z = 0;
};
std::uint32_t composeCntSel(std::uint32_t read, const BOARD_CNT_CHANNEL_PROP& record, const CntInputSelectors& inputs,
                            bool acquisitionRunning);
std::uint32_t composeCntMode(std::uint32_t read, const BOARD_CNT_CHANNEL_PROP& record);

// --- trigger thresholds -----------------------------------------------------
using CntThresholdUpdater = int (*)(int nBoardNo, int nChannelNo);

// The board's threshold updater by "Updater/CntUpdateType", read on every
// call; 256 for a board outside 0..128, 100010 for a board without one.
int SetThresholdTrigger(int nBoardNo, int nChannelNo);
// Every counter channel of the board; results merged.
int SetThresholdTriggerALLDAC(int nBoardNo);
CntThresholdUpdater selectCntThresholdUpdater(int board);
// Names an updater (compared without regard to case); null forgets it.
void registerCntThresholdUpdater(std::string_view name, CntThresholdUpdater updater);
// The library's names.
void registerCntThresholdUpdaters();

// Families without levels to set: nothing, 0.
int UpdateCNTKorva_Base(int nBoardNo, int nChannelNo);
// The register-level families: the levels of every threshold-table entry
// that the board's counter strategy gives registers for (its
// levelRegisters), the threshold into the first register and the
// re-trigger level into the second, as cntThresholdRegisterValue; entries
// it does not list are skipped. Every call writes all listed entries,
// whichever channel it is made for. 100010 for a board without a counter
// strategy, 100101 when a write fails (the other entries are still
// written).
int writeCntLevelRegisters(int nBoardNo);
// The 43xx MULTI family: writeCntLevelRegisters.
int UpdateCNTKorva_HighSpeed_Multi(int nBoardNo, int nChannelNo);
// The 52xx LV ACC family comes with its family: 100011, nothing written.
int UpdateCNTKorva_52XX_LV_ACC(int nBoardNo, int nChannelNo);
// The counter board: the channel's DAC pair from the two-point tables, and
// its input A high-pass switch. Channels 0..7 (the DAC bus segments).
int UpdateCNTKorva_CNT(int nBoardNo, int nChannelNo);
// The dACC family: levels in volts from the range of the analog input that
// feeds the counter, then the DAC pair from the range tables.
int UpdateCNTKorva_dACC(int nBoardNo, int nChannelNo);

// A level in percent as the signed register value of the register-level
// families: 0 % is -2147483647, 50 % is 0, 100 % is 2147483647; levels
// outside 0..100 % are taken as the nearer end.
std::uint32_t cntThresholdRegisterValue(float percent);
// A DAC code limited to 0..0xFFF0 and masked to its 12 significant bits.
int cntDacCode(int code);

// The two DAC codes from the calibration tables of the board's base EEPROM.
// A failed read answers its code at once; equal calibration points 100010.
int KorvaCNT_SetThresholdRetrigger(int nBoardNo, int nChannelNo, float Threshold, float ReTrigger, int* DACThreshold,
                                   int* DACReTrigger);
int KorvadACC_SetThresholdRetrigger(int nBoardNo, int nChannelNo, float Range, float Threshold_volt,
                                    float ReTrigger_volt, int* DACThreshold, int* DACReTrigger);
