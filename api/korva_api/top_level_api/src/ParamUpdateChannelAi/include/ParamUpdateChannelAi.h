// The AI update command and the two analog-output update commands of the
// numeric switch.
#pragma once
#include <cstdint>

// The AI entry of the board's channel configuration block: the sample slots
// of the AI channels in one scan and the bytes of one slot (0 for a
// resolution other than 16, 24 and 32 bits).
struct AIChannelConfig {
  std::uint32_t channelSlots = 0;
  std::uint32_t sampleSize = 0;
};

// CMD_UPDATE_PARAM_AI (0x0017): the AI update pass, the FPGA gain and
// offset scaling, the ADC enable (100010 without an ADC-enable updater on
// a board with AI channels), the stream-data enable (its result is not
// used) and the AI entry of the channel configuration; the results merged.
// Without an error the simulator then picks the new signal generators of
// the addressed channels.
int ParamUpdateChannelAI(int board, int selector);

// The AI channel configuration of the board, by its FPGA type. Legacy
// boards at 16 bits take two slots of 2 bytes per channel pair with a used
// channel; otherwise one slot per used channel below the installed count.
AIChannelConfig makeAIChannelConfig(int board);

// CMD_UPDATE_PARAM_AO_PATTERN (0x0053) and CMD_UPDATE_PARAM_AO_CONST_VALUE
// (0x0054): the board's analog-output views; 0 on a board without them.
int ParamUpdateAOPattern(int board, int pattern);
int ParamUpdateAOConstValue(int board);
