// The UART update pass: the baud rate of each selected UART channel (set
// directly, or negotiated with an attached GNSS receiver), the receiver's
// NMEA message selection and settings in NMEA mode, and the channel's
// sync-counter mode. Receiver commands go to the board UART inside a scoped
// UART access.
#pragma once
#include <cstdint>
#include <vector>

namespace gps {
class IfGPSHWAccess;
}

// The selector is a channel index or 100000 for all; only channels 0..3
// are updated, any other selector updates nothing (0). 256 for a board
// outside 0..128. Results merge with mergeErrorCode.
int ParamUpdateChannelUART(int nBoardNo, int nChannelNo);
int UpdateUart(std::uint32_t nBoardNo, std::uint32_t nChannelNo);
// 1..7 from the channel's "ReceiverType" property; 0 for none.
std::uint8_t getReceiverType(std::uint32_t nBoardNo, int nChannelNo);
// 100010 without a receiver access on the board; 0 when there is nothing to
// send. Every command's result counts (mergeErrorCode), with the opening of
// the UART access.
int UpdateNMEAMessages(int nBoardNo, int nChannelNo);
int updateReceiverSettings(int nBoardNo, int nChannelNo);

// The receiver negotiation: finds the rate the receiver talks at (the
// remembered one, else a search over the hardware's rate, the requested
// one and the board's "OptionGPSUart" rates), switches the receiver and
// the board UART to `BaudRate` and checks it is heard there. LastBaudrate
// is the channel's remembered receiver rate: the rate found, the requested
// one after a switch, and 0 again after a failed switch, so the next
// update searches. With simulated boards only the hardware rate is set.
int setGPSUARTBaudRate(int nBoardNo, int chn_no, std::uint32_t BaudRate, std::uint32_t& LastBaudrate);
// The first candidate (each tried once) at which the receiver is heard
// within 2 s, or 0; the result is the UART access's opening.
int doAutoBaud(int nBoardNo, int chn_no, const std::vector<std::uint32_t>& vBaudRates, std::uint32_t& foundBaudRate);
// 0 when the receiver is heard at baud_rate within total_to_ms (a line
// beginning "$GP" or "$PO", or its answer to the communication test).
int testBaudrate(gps::IfGPSHWAccess& receiver, int nBoardNo, int chn_no, std::uint32_t baud_rate,
                 std::uint32_t total_to_ms);
int setBaudRateToReceiver(gps::IfGPSHWAccess& receiver, int nBoardNo, int chn_no, std::uint32_t BaudRate);
// The board UART's rate now, lowered to a supported rate; throws
// "Error adjusting queried UART Baud" when it cannot be.
std::int32_t getAdjustedUartBaudRate(int nBoardNo);

namespace uart {
// 0; throws "Unable to set baud rate to HW" when the back end refuses.
std::int32_t setBdRateToHW(int nBoardNo, int chn_no, int BaudRate);
// The sync counter off ("none"): 0 or 100010.
std::int32_t setFreeRunning(int nBoardNo, int chn_no);
}  // namespace uart
