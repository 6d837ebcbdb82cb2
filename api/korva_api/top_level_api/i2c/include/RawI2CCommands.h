// The items of the string target "i2c" (BoardID<n>/i2c): a host drives a
// board's I2C master by hand, byte by byte. Set values are hexadecimal
// numbers; get values come back as upper-case hexadecimal.
//
//   "i2cchannel"               set: bus mask; get: the bus-select register
//   "ctrlnostop"               START + control byte
//   "ctrlbytenostop"           START + control byte, data byte
//   "ctrlbytestop"             ... data byte with STOP
//   "ctrlwordnostop"           START + control byte, data word
//   "ctrlwordstop"             ... data word with STOP
//   "bytestop" / "bytenostop"  one data byte with / without STOP (get: read)
//   "wordstop" / "wordnostop"  one data word with / without STOP (get: read)
//   "i2cchannel_ctrlbytestop"  bus mask, control byte, data byte with STOP;
//   "i2cchannel_ctrlwordstop"  bus mask, control byte, data word with STOP;
//                              both retried up to 11 times.
// Every item answers 256 for a board index outside 0..128, and passes on the
// byte primitives' refusal of a board (256, 768, 261 not open); other failed
// transfers answer 776 (775 for reads and for "wordnostop").
#pragma once
#include <string>

class PropertyTableBuilder;

int SetI2CChannel_str(int nBoardNo, int nChanelNo, const char* pString);
int SetCtrlNoStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetCtrlByteNoStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetCtrlByteStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetCtrlWordNoStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetCtrlWordStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetByteStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetByteNoStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetWordStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetWordNoStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetClkCtrlByteStop_str(int nBoardNo, int nChanelNo, const char* pString);
int SetClkCtrlWordStop_str(int nBoardNo, int nChanelNo, const char* pString);

// sval unchanged on failure: 775 for a failed read ("i2cchannel" also when
// the register cannot be read), or the primitives' refusal of the board.
int GetI2CChannel_str(int nBoardNo, int nChannelNo, std::string& sval);
int GetByteStop_str(int nBoardNo, int nChannelNo, std::string& sval);
int GetByteNoStop_str(int nBoardNo, int nChannelNo, std::string& sval);
int GetWordStop_str(int nBoardNo, int nChannelNo, std::string& sval);
int GetWordNoStop_str(int nBoardNo, int nChannelNo, std::string& sval);

// The rows of the "i2c" target.
void registerI2CProperties(PropertyTableBuilder& tables);
