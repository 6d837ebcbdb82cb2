// The AI channel test and measurement items: setting one starts a test (or
// cancels the running balance check), getting it returns the last run's
// result document. The board and channel numbers reach the tests as the
// target gives them, selectors included. "OffsetCompensation" stores and
// reads the channel's offset compensation value.
//
// The balance checks and the hardware-check results are services of the
// board self tests, the other tests executors of the driver's self-test
// singleton: a service not there yet answers 100011, no singleton 100010.
#pragma once

#include <string>

#include "TargetInfo.h"

// "2 sec", "500 ms" (whole milliseconds, 1 ms up to the int32 range; else
// 771), or "cancel": cancels the running check for the all-boards
// selector, 774 for one board.
int SetAmplifierOffsetTest_Str(int nTarget, int nSubTarget, const char* value);
int GetAmplifierOffsetTest_Str(int nTarget, int nSubTarget, std::string& sval);
int SetSensorOffsetTest_Str(int nTarget, int nSubTarget, const char* value);
int GetSensorOffsetTest_Str(int nTarget, int nSubTarget, std::string& sval);

// "" or "standardtest" 1, "factorytest" 2, "excitationtest" 3,
// "hsmulti_iepe_test" 4 (case ignored); the range check takes "" and
// "factorytest" only. 100007 for anything else or no text.
int SetChannelAIHardwareCheck_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAIHardwareCheck_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                  std::string& sval);
int SetChannelAIHardwareCheckRange_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAIHardwareCheckRange_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                       std::string& sval);

// Starters whose value text is not read.
int SetChannelAIModeCheck_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAIModeCheck_Str(int nTarget, int nSubTarget, std::string& sval);
int SetChannelAICompletionVoltageMeasurement_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAICompletionVoltageMeasurement_Str(int nTarget, int nSubTarget, std::string& sval);
int SetChannelAILineResitance_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAILineResitance_Str(int nTarget, int nSubTarget, std::string& sval);
int SetChannelAISelfJustage_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAISelfJustage_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                std::string& sval);
int SetChannelAIThreeWireInternalLineResistance_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAIThreeWireInternalLineResistance_Str(const TargetInfo& Target, const TargetInfo& SubTarget,
                                                    const char* pcItem, std::string& sval);
int SetChannelAIOffsetCompensationMeasurement_Str(int nTarget, int nSubTarget, const char* value);
int GetChannelAIOffsetCompensationMeasurement_Str(const TargetInfo& Target, const TargetInfo& SubTarget,
                                                  const char* pcItem, std::string& sval);

// A value with unit, checked against the channel mode's definition
// (121312 without number or unit; -126501 when not used).
int SetChannelAIOffsetCompensation_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelAIOffsetCompensation_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                       std::string& sval);
