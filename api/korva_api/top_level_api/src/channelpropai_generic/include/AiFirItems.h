// The setters of the FIR filter items of an AI channel: characteristic,
// window, taps, delay compensation, skippers, the advanced anti-aliasing
// switch and the lower and upper cut-off frequencies.
//
// The answers name what happened, in the FIR codes: 124813 a text that is
// no value of the item or a value the definition does not take (nothing
// stored), 124810 / 124811 a value above / below the definition's limits
// or allowed values (the limit or the nearest allowed value stored),
// -124811 a cut-off rounded to an allowed value, -124814 a field the
// channel does not use.
#pragma once

// The channel a FIR step works on.
struct FirChannelRef {
  int board;
  int channel;
};

// Reads a cut-off text (a number or a marker name; else 124813) and checks
// it against the item's definition (its dependent node's when the mode's
// own does not take it), storing into out: 0 stored as requested; 124810
// or 124811 the limit stored; 124813, -124814 or 100010 nothing stored.
int checkFIRCutOffValue(const FirChannelRef& channelRef, const char* property, const char* valueText, float* out);
// Moves *value down (Above) or up (Below) onto an allowed value of the
// definition of name, 0 never a target when moving down; UpdateNeeded
// rises when it changes. 0 already allowed, -124811 rounded, 124810 above
// and 124811 below all allowed values (the nearest stored), -124814 not
// used, 100010 without a definition.
int checkFIRCutOffAbove(const FirChannelRef& channelRef, const char* name, float* value);
int checkFIRCutOffBelow(const FirChannelRef& channelRef, const char* name, float* value);

// Stores a value its definition allows and resets the items its
// "ReferenceNode" names; the effective delay compensation is refreshed
// whatever the answer.
int SetChannelPropAiFIRAdvAntiAliasing_Str(int nBoardNo, int nChannelNo, const char* value);
// A name of the item's kind (a marker name for the count items) or an
// integer.
int SetChannelPropAiFIRType_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiFIRWindow_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiFIRDelayCompensation_Str(int nBoardNo, int nChannelNo, const char* value);
int SetChannelPropAiFIRTapsLength_Str(int nBoardNo, int nChannelNo, const char* value);
template <int N>
int SetChannelPropAiFIRSkipper_Str(int nBoardNo, int nChannelNo, const char* value);
// A cut-off the limits clamped is then moved onto an allowed value of its
// own definition: up for a lower cut-off, down for an upper one.
template <int N>
int SetChannelPropAiFIRLowCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* value);
template <int N>
int SetChannelPropAiFIRHighCutOffFreq_Str(int nBoardNo, int nChannelNo, const char* value);
