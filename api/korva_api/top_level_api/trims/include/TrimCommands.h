// The channel trim update commands 0x0430 (CMR trims) and 0x0431 (C-trims)
// of one AI channel, of all (100000) or of the board's channel group
// (100001). Each reads the name of its strategy from the board description
// ("Updater/ResCmrUpdateType", "Updater/CtrimmUpdateType", without regard to
// case) and runs the strategy of that name.
//
// Strategies sit in two tables by name. The names of the board families'
// strategies are known before their families are built: such a name
// answers 100011 (ERR_FUNCTION_NOT_IMPLEMENTED) until its family registers
// the strategy. Any other name answers 100010.
#pragma once
#include <functional>
#include <string_view>

// 0 without a base-board node; 100008 without the C-trim key; the strategy's
// result. Throws "Singleton not instantiated" without a board manager.
int CmdUpdateCTRIMM(int nBoardNo, int nCommandId, int nChannelNo);
// As CmdUpdateCTRIMM; a missing CMR key answers 0. nVal is the channel.
int CmdUpdateResCMR(int nBoardNo, int nCommandId, int nVal);

// A strategy: (board, channel argument of the command) -> result code.
using TrimStrategy = std::function<int(int board, int channel)>;
enum class TrimKind { ResCmr, CTrimm };
// Installs a board family's strategy under a name of the pending strategy
// list (the key of the kind) or of a family strategy the library is built
// with; false for any other name, the library's own among them.
bool registerTrimStrategy(TrimKind kind, std::string_view name, TrimStrategy strategy);
// Whether the library holds a strategy of the name: its own, or one a family
// registered.
bool knowsTrimStrategy(TrimKind kind, std::string_view name);
// Forgets the families' strategies (tests, library teardown).
void resetTrimStrategies();

// The strategies of the 41XX low-voltage and 5212 boards.
int KorvaLV_UpdateCTrimm(int boardno, int channelno);
int KorvaLV_UpdateCMR(int boardno, int channelno);
int KORVA5212MULTI_UpdateCMR(int boardno, int channelno);
int Korva5212dACC_UpdateCMR(int boardno, int channelno);
