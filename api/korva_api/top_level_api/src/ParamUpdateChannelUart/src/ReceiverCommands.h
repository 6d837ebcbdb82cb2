// What the UART pass and the receiver negotiation share: the board's UART
// back end and the text sent to the receiver.
#pragma once
#include <memory>
#include <string>

namespace korva {
class IfUartBackend;
}
namespace gps {
class IfGPSHWAccess;
}

namespace gps_uart {

// Whether the board has a record for the UART channel (boards 0..128,
// channels 0..3).
bool isUartRecord(int board, int channel);
std::shared_ptr<korva::IfUartBackend> uartBackendOf(int board);
// The board's GNSS receiver access; empty when it has none.
std::shared_ptr<gps::IfGPSHWAccess> receiverOf(int board);
// Writes the text to the board UART channel that carries the receiver:
// 0, 1034 while the UART is not started, 769 for a channel it does not
// have, 100101 when the write fails.
int sendToReceiver(int board, int channel, const std::string& text);

}  // namespace gps_uart
