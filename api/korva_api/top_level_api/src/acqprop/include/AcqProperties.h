// The acquisition properties of a board as string properties: the item
// tables of the acquisition target kinds ("AcqProp", the signal keywords,
// "AcqProp/Timing", ".../SystemTime", ".../AcqStartTime"), their getters
// and setters, the default acquisition control, the sample rates with
// their oversampling, and the ADC feature look-ups of the board
// description.
//
// Setters only validate and store into the board record and raise its
// update-needed flags; the update commands program the hardware later.
// Every handler runs under the API lock the router's caller holds.
#pragma once

#include <cstdint>
#include <string>

#include "BoardProp.h"

// Gives the acquisition items two layers of access: handlers that take or answer text, and typed
// setters that take the already converted value in a property record. Board and timing handlers
// are addressed by board and target number, while the signal handlers get a pair of TargetInfo
// objects. Getters answer through sval and report success or refusal in the int result, so a
// caller must look at the code before using the text. registerAcqProperties enters the items into
// the property tables. The rate functions at the end also serve direct calls with numbers.
class PropertyTableBuilder;
struct TargetInfo;

// The argument record of the sample-rate setters: the requested rate (Hz).
struct ANALOG_DATA_ACQUISITION_PARAMETER {
  // Narrower than the double that calcOversampling works with: a float keeps whole rates exactly
  // only up to 16777216 Hz, so 16777217 is stored as 16777216. It stays 0 until a caller fills it
  // in.
  float SampleRate = 0.0f;
};

// ---- rows -----------------------------------------------------------------
// The acquisition, timing, system-time and start-time tables.
void registerAcqProperties(PropertyTableBuilder& tables);
// The set handler of the read-only items "acqclkchaininfo" and "SubSec":
// 100015 (ERR_COMMAND_NOT_ALLOWED).
int rejectAcqItemSet(int nBoardNo, int nTargetNo, const char* value);

// ---- board-level setters ----------------------------------------------------
int SetAcqSampleRateDivider_Str(int nBoardNo, int nTargetNo, const char* value);
// Takes raw text; the function of the same name without _Str is the typed counterpart. The
// matching getter prints the stored StartCounter with std::to_string.
int SetAcqStartCounter_Str(int nBoardNo, int nTargetNo, const char* value);
// The delay is a number with a unit, held as a pair in AcqProp.StartDelay, so value and unit have
// to be changed together. GetAcqStartDelay_Str prints both.
int SetAcqStartDelay_Str(int nBoardNo, int nTargetNo, const char* value);
// The AI and AO resolutions sit in one array of the board record: the AI getter reads
// SampleRateInfo[0].Resolution, the AO getter SampleRateInfo[1].Resolution. Exchanged indexes
// would compile and quietly report the other direction.
int SetBoardResolutionAI_Str(int nBoardNo, int nTargetNo, const char* value);
int SetBoardResolutionAO_Str(int nBoardNo, int nTargetNo, const char* value);
// Operation mode, external trigger, external clock, start condition, synchronous DMA and clock
// select are kept as uint32_t codes, not as text. Each getter turns its code into a name with a
// kind value of its own, so code and kind must belong to the same item.
int SetBoardOperationMode_Str(int nBoardNo, int nTargetNo, const char* value);
int SetBoardExtTrig_Str(int nBoardNo, int nTargetNo, const char* value);
int SetBoardExtClk_Str(int nBoardNo, int nTargetNo, const char* value);
int SetBoardStartCond_Str(int nBoardNo, int nTargetNo, const char* value);
// Has no typed counterpart among the declarations below, unlike its neighbours.
int SetBoardEnableSyncDma_Str(int nBoardNo, int nTargetNo, const char* value);
int SetBoardClockSelect_Str(int nBoardNo, int nTargetNo, const char* value);

// The typed forms take the whole acquisition block by value. The caller's block stays as it was,
// and a value that had to be adjusted cannot come back through the argument; read it back with the
// getter.
int SetAcqSampleRateDivider(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetAcqStartCounter(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetAcqStartDelay(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
// The setters that take BOARD_ACQUISITION_PROP share one signature, so the compiler cannot tell
// them apart: a block filled for ExtClk but handed to SetBoardExtTrig compiles. Fill the field
// that belongs to the setter being called.
int SetBoardOperationMode(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetBoardExtTrig(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetBoardExtClk(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetBoardStartCond(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetBoardClockSelect(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
// Takes the number itself instead of a record. Its type matches SampleRateInfo[].Resolution, where
// the AI and AO getters find their values.
int SetBoardResolutionAnalog(int nBoardNo, int nTargetNo, const char* key, uint32_t resolution, int bs);

// ---- signal setters (target form) -------------------------------------------
int SetAcqSigRouteSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             const char* value);
// item and value are both const char*, so exchanging them compiles without complaint. The order
// throughout this group is target, sub-target, item, value.
int SetAcqSigRouteTrigSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 const char* value);
int SetAcqSigRouteInverted_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                               const char* value);
int SetAcqSigRouteGlitchFilt_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                 const char* value);
int SetAcqSigRouteDivider_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                              const char* value);
int SetAcqSigRouteDivHigh_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                              const char* value);
// The typed forms of interval, denominator and numerator take BOARD_FREQ_OUT_PROP, not the
// internal-signal record, although the text forms all look alike.
int SetAcqSigRouteClkInterval_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                  const char* value);
int SetAcqSigRouteClkDenom_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                               const char* value);
int SetAcqSigRouteClkNum_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             const char* value);
int SetAcqSigRouteContOut_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                              const char* value);
int SetAcqSigRouteInvertedInput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                    const char* value);
int SetAcqSigRouteStartSync_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                                const char* value);

// Keyword and record are both passed by value, so each call works on copies of its own and leaves
// the caller's text and record unchanged.
int SetAcqIntSigSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigInverted(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigGlitchFilt(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigDivider(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigDivHigh(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigInvertedInput(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
int SetAcqIntSigStartSync(int nBoardNo, int nTargetNo, std::string keyword, BOARD_INT_SIG_PROP BrdIntSigProp);
// From here to SetAcqClkNum the record is BOARD_FREQ_OUT_PROP. A divider thus has two typed
// setters, this one and SetAcqIntSigDivider, told apart by record type as well as by name.
int SetAcqFreqOutDivider(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);
int SetAcqClkInterval(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);
int SetAcqClkDenom(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);
int SetAcqClkNum(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);
// Source, inversion and glitch filter exist twice in typed form: here for BOARD_SIG_ROUTE_PROP and
// above for BOARD_INT_SIG_PROP. A change to the rules of one has to be considered for the other.
int SetAcqSigRouteSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp);
int SetAcqSigRouteInverted(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp);
int SetAcqSigRouteGlitchFilt(int nBoardNo, int nTargetNo, std::string keyword, BOARD_SIG_ROUTE_PROP BrdRouteProp);
// In spite of SigRoute in the name, this setter and SetAcqSigRouteTrigSource take the
// frequency-output record, not BOARD_SIG_ROUTE_PROP.
int SetAcqSigRouteContOut(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);
int SetAcqSigRouteTrigSource(int nBoardNo, int nTargetNo, std::string keyword, BOARD_FREQ_OUT_PROP FreqOutProp);

// ---- signal getters (target form) -------------------------------------------
// A refused board (256), keyword (100008) or index (170012, 180012) leaves
// sval untouched.
int GetAcqSigRouteSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                             std::string& sval);
// Because a refusal does not touch sval, a reused string may still hold the answer of an earlier
// call; only the return code tells the two cases apart.
int GetAcqSigRouteTrigSource_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                 std::string& sval);
int GetAcqSigRouteInverted_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                               std::string& sval);
int GetAcqSigRouteGlitchFilt_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                 std::string& sval);
int GetAcqSigRouteDivider_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval);
int GetAcqSigRouteDivHigh_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval);
int GetAcqSigRouteClkInterval_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                  std::string& sval);
int GetAcqSigRouteClkDenom_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                               std::string& sval);
int GetAcqSigRouteClkNum_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                             std::string& sval);
int GetAcqSigRouteContOut_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                              std::string& sval);
int GetAcqSigRouteInvertedInput_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                    std::string& sval);
int GetAcqSigRouteStartSync_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* pcTarget,
                                std::string& sval);

// ---- default acquisition control, filters, timing, system time -------------
// Applies the routing the board description prescribes for the board's
// operation mode, then the mode element of "<ExtTrigger>|<ExtClk>"; a
// failed set does not stop the others, the last error is answered.
int SetDefaultAcqCtrl(int nBoardNo);

int SetFilterExtClk_Str(int nBoardNo, int nTargetNo, const char* value);
int SetFilterExtTrg_Str(int nBoardNo, int nTargetNo, const char* value);
// The float forms take neither a target number nor a record. What is read back is rounded text:
// GetFilterExtClk_Str prints a stored 2.5 as "3" and a stored 0.333 as "0.33", so the text must
// not be compared with the value that was set.
int SetFilterExtClk(int nBoardNo, float value);
int SetFilterExtTrg(int nBoardNo, float value);

// Time source, the IRIG and GPS options, the external clock source, IrigOut and Enable are held as
// uint32_t codes. The GPS UART option, the clock divider, both coefficients, the control value and
// the delay compensation are floats. The getters are split the same way.
int SetTimingTimeSource_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingOptionIrig_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingOptionGPS_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingOptionGPSUart_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingExtClkSrc_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingExtClkDiv_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingIrigOut_Str(int nBoardNo, int nTargetNo, const char* value);
// Enable and IrigOut are read back with the same kind value, 0x60000, so both take their names
// from one set, and a change to that set shows in both items.
int SetTimingEnable_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingPropCoef_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingIntCoef_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingControlValue_Str(int nBoardNo, int nTargetNo, const char* value);
// The correction limit is the one timing item held with a unit. Its getter prints value and unit,
// except for a marker value, which is printed without the unit.
int SetTimingCorrLimitValue_Str(int nBoardNo, int nTargetNo, const char* value);
int SetTimingDelayCompValue_Str(int nBoardNo, int nTargetNo, const char* value);

// The timing values sit in the same block of the board record as the trigger, clock and filter
// settings. Copying a whole BOARD_ACQUISITION_PROP over the record to change one timing value
// would overwrite those as well.
int SetTimingTimeSource(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingOptionIrig(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingOptionGPS(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingOptionGPSUart(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingExtClkSrc(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingExtClkDiv(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingIrigOut(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingEnable(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingPropCoef(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingIntCoef(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingControlValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingCorrLimitValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
int SetTimingDelayCompValue(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);

// Year, day and second are set from text only, with no typed form declared. The record keeps them
// as floats, which hold such values exactly: day 366 and second 86399 are far below 16777216.
int SetTimingSysTimeYear(int nBoardNo, int nTargetNo, const char* value);
int SetTimingSysTimeDay(int nBoardNo, int nTargetNo, const char* value);
// The field counts seconds of the whole day, not of the minute: 01:02:03 is 3723. The sub-second
// item has no setter of its own and answers a set through rejectAcqItemSet.
int SetTimingSysTimeSecond(int nBoardNo, int nTargetNo, const char* value);

// ---- sample rates and oversampling -----------------------------------------
int SetSampleRate_Str(int nBoardNo, int nChannelNo, const char* String);
// The rate comes in its own small record because it is not part of the acquisition block:
// GetSampleRate_Str reads it from SampleRateInfo[0] of the board record.
int SetSampleRate(int nBoardNo, int nTargetNo, ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp);
int SetOutputSampleRate_Str(int nBoardNo, int nChannelNo, const char* String);
// depth carries the nesting level shared with fitOutputSampleRate, whose limit is five. Code
// inside that chain has to hand on the running level, since starting afresh would defeat the
// limit.
int SetOutputSampleRate(int nBoardNo, int nTargetNo, ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp, int depth);
// Moves the output rate onto a whole divisor or multiple of the
// acquisition rate; nested at most five levels deep.
int fitOutputSampleRate(int nBoardNo, int depth);
int SetOversampling_Str(int nBoardNo, int nTargetNo, const char* value);
// The record keeps OverSampling as a code, not as a multiplier; the factor for a given rate comes
// from calcOversampling.
int SetOversampling(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp);
// The converter rate and the whole oversampling factor of a requested
// rate (factor 1 without oversampling); always 0.
int calcOversampling(int boardno, double rate, double* oversampledRate, int* factor);
bool supports_oversampling(int boardno, double* oversampling_sr);
int getFixedOversamplingFactor(int boardno, double rate);
int getMaxSkipper(int boardno);

// ---- getters ----------------------------------------------------------------
int GetOversampling_Str(int nBoardNo, int nTargetNo, std::string& sval);
// Prints six significant digits: 204800 reads "204800", 1250000 reads "1.25E+06" and 1234567 reads
// "1.23457E+06". Whoever parses the text must accept an exponent and the loss of the lower digits.
int GetSampleRate_Str(int nBoardNo, int nTargetNo, std::string& sval);
// Answers the stored rate, as GetSampleRate_Str does. The rate that a request would really lead to
// is worked out by GetSampleRateCheck_Str.
int GetOutputSampleRate_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetAcqSampleRateDivider_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetAcqStartCounter_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetAcqStartDelay_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardResolutionAI_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardResolutionAO_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardOperationMode_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardExtTrig_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardExtClk_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardStartCond_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardEnableSyncDma_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetBoardClockSelect_Str(int nBoardNo, int nTargetNo, std::string& sval);
// The timing, system-time and start-time items; a time stamp reads as
// seconds with up to nine decimals ("1700000000.5", "0.0").
int GetTimingTimeSource_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingOptionIrig_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingOptionGPS_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingOptionGPSUart_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingExtClkDiv_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingExtClkSrc_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingIrigOut_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingEnable_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingPropCoef_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingIntCoef_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingControlValue_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingCorrLimitValue_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingDelayCompValue_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingSysTimeYear_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingSysTimeDay_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingSysTimeSecond_Str(int nBoardNo, int nTargetNo, std::string& sval);
// Prints SubSecValue, not the sub-second code. After fillSystemTimeFields the value is 0 while the
// code holds the not-used marker.
int GetTimingSysTimeSubSec_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingSysTimeTime_UnixTimestamp_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetTimingAcqStartTime_UnixTimestamp_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetFilterExtClk_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetFilterExtTrg_Str(int nBoardNo, int nTargetNo, std::string& sval);
int GetACQCLKChainInfo_Str(int nBoardNo, int nTargetNo, std::string& sval);
// sval carries the requested rate in and the answer out.
int GetSampleRateCheck_Str(int nBoardNo, int nChannelNo, std::string& sval);
// sval must come in holding a sample rate as text and goes out holding the usable band, "0.8" when
// the board description gives none for that rate. Text that is no number gives ERR_PARAM_INVALID
// and stays in sval.
int GetAFSpanCheck_Str(int nBoardNo, int nChannelNo, std::string& sval);

// A filter value as the getters print it: a marker's name, "%.2g" below 1,
// else the nearest whole number.
std::string formatFilterValue(float value);

// The ADC delay of the board at its acquisition clock (CMD_BOARD_ADC_DELAY).
int GetADCDelay(int nBoardNo, int* nADCDelay);
// Answers for a rate the caller chooses and does not divide by the board's clock divisor;
// GetADCDelay adds that step. A null delay is accepted and nothing is looked up.
int getADCDelayForSamplerate(int nBoardNo, float rate, int* delay);
// Refuses an invalid board number with ERR_BOARD_NOT_FOUND, in which case *span keeps its earlier
// value.
int getAFSpanForSamplerate(int nBoardNo, float rate, float* span);
