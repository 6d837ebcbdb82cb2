// Builders of target strings for the library's own calls of the string
// router, and of the channel segment names of its result documents.
#pragma once
#include <cstdint>
#include <string>

// Channel type codes of MakeTargetString. They are not TargetKind values.
enum TargetStringChannelType : uint32_t {
  kTargetStringAI = 0,
  kTargetStringCNT = 1,
  kTargetStringDiscret = 2,
  kTargetStringBoardCNT = 3,
  kTargetStringCAN = 4,
  kTargetStringCANFD = 5,
  kTargetStringARef = 6,
  kTargetStringUART = 7,
};

// "BoardId{board}/<segment>{channel}" for the codes 0 to 7 ("AI", "CNT",
// "Discret", "BoardCNT", "CAN", "CANFD", "ARef", "uart"), numbers in plain
// decimal; an empty text for any other code. Selector values are printed as
// plain numbers.
std::string MakeTargetString(int32_t nBoardNo, uint32_t nChannelType, int32_t nChannelNo);

// The channel segment for a TargetKind: "AI", "CNT", "Discret", "BoardCNT"
// or "CAN" followed by "All" for the all-channels selector, else by the
// number. Empty for every other kind.
std::string MakeTargetStringChannel(int32_t nChannelType, int32_t nChannelNo);
