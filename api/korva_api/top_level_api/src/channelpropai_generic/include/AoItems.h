// The analog-output items, kept in the AI channel records: generator and
// output items of the AI table ("OutputMode" ... "Offset", "Coefficient0"
// .. "Coefficient8"), and the board-level output constants ("const" n) and
// lookup tables ("lookupcsv" n), which live in the board's constant and
// pattern maps.
//
// A choice outside the definition's list is refused with 771; values with
// units need a unit of the definition's quantity kind (else the item's
// "not valid" code); every setter checks board (256) and channel (120012).
#pragma once

#include <string>

#include "TargetInfo.h"

int GetChannelPropAoOutputMode_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoOutputMode_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoSourceChannel_A_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoSourceChannel_A_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoSourceChannel_B_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoSourceChannel_B_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoMathOperation_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoMathOperation_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoOutputValueType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoOutputValueType_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoOutputValueWindowType_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoOutputValueWindowType_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoOutputValueWindow_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoOutputValueWindow_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoFullScaleGain_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoFullScaleGain_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoDirection_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoDirection_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoWaveform_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoWaveform_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoPhase_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoPhase_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoFrequency_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoFrequency_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoDutycycle_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoDutycycle_Str(int nBoardNo, int nChannelNo, const char* value);
int GetChannelPropAoSymmetry_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoSymmetry_Str(int nBoardNo, int nChannelNo, const char* value);
// The definition "Amplitude Unit='<unit>'" of the requested unit decides;
// a stored amplitude brings the range (and, for a unit of another kind,
// the offset default) along.
int GetChannelPropAoAmplitude_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoAmplitude_Str(int nBoardNo, int nChannelNo, const char* value);
// A unit of the amplitude's quantity kind only.
int GetChannelPropAoOffset_Str(int nBoardNo, int nChannelNo, std::string& sval);
int SetChannelPropAoOffset_Str(int nBoardNo, int nChannelNo, const char* value);

// "Coefficient0".."Coefficient8" (any case); 100008 for another item, the
// digit 9 included.
int GetChannelPropAoCoefficient_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                    std::string& sval);
int SetChannelPropAoCoefficient_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                    const char* value);
// "const0".."const9": the board's constant "Const<n>", checked against the
// definition of the board section "SourceChannel_A_CONST" and stored
// truncated toward zero; every AI channel of the board then needs an update.
int GetChannelPropAoConst_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                              std::string& sval);
int SetChannelPropAoConst_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                              const char* value);
// "lookupcsv0".."lookupcsv9": the samples of the board's existing pattern
// "LookupCsv<n>" (100008 for a pattern the board lacks) with their text.
int GetChannelPropAoLookupCsv_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                  std::string& sval);
int SetChannelPropAoLookupCsv_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                  const char* value);
