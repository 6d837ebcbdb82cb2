// What each ring command answers for the device layer's status, one table
// per command family. A row keeps the count the device layer wrote, or
// hands out 0; a status no row names gets the table's last answer, as a
// rule with the count 0, so a failed query never hands out what the device
// layer left in its output. A running ring whose driver answers 513 has
// lost its board (the driver answers so for a failed device): the board is
// not available.
#pragma once
#include <cstdint>
#include <span>

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"

namespace ring_commands {

enum class Count : uint8_t { AsWritten, Zero };

struct StatusRow {
  int32_t status;
  int result;
  Count count;
};

struct StatusAnswer {
  int result;
  Count count;
};

struct StatusMap {
  std::span<const StatusRow> rows;
  int otherwise;
  Count otherwiseCount = Count::Zero;

  StatusAnswer answer(int32_t status) const {
    for (const StatusRow& row : rows)
      if (row.status == status) return {row.result, row.count};
    return {otherwise, otherwiseCount};
  }
};

// Scans waiting.
inline constexpr StatusRow kAvailableRows[] = {
    {ApiSuccess, ERR_NONE, Count::AsWritten},
    {ApiOverwrite, ERR_BUFFER_OVERWRITE, Count::Zero},
    {ApiInvalidStartPos, ERR_BUFFER_INVALID_START_POS, Count::Zero},
    {ApiNoAvailData, ERR_NONE, Count::Zero},
    {ApiFailed, ERR_BOARD_NOT_AVAILABLE, Count::Zero},
};
inline constexpr StatusMap kAvailableMap{kAvailableRows, ERR_INTERNAL_ERROR};

// Both waits (for scans and for free room): an interrupted wait found
// nothing, like one without data.
inline constexpr StatusRow kWaitRows[] = {
    {ApiSuccess, ERR_NONE, Count::AsWritten},
    {ApiOverwrite, ERR_BUFFER_OVERWRITE, Count::Zero},
    {ApiInvalidStartPos, ERR_BUFFER_INVALID_START_POS, Count::Zero},
    {ApiNoAvailData, ERR_NONE, Count::Zero},
    {ApiInterruptedSystemCall, ERR_NONE, Count::Zero},
    {ApiFailed, ERR_BOARD_NOT_AVAILABLE, Count::Zero},
};
inline constexpr StatusMap kWaitMap{kWaitRows, ERR_INTERNAL_ERROR};

// Free room of a ring: an overrun of an output ring means the board drained
// it.
inline constexpr StatusRow kFreeRoomRows[] = {
    {ApiSuccess, ERR_NONE, Count::AsWritten},
    {ApiOverwrite, ERR_BUFFER_UNDERFLOW, Count::Zero},
    {ApiInvalidStartPos, ERR_BUFFER_INVALID_START_POS, Count::Zero},
    {ApiNoAvailData, ERR_BUFFER_NO_AVAIL_DATA, Count::Zero},
    {ApiFailed, ERR_BOARD_NOT_AVAILABLE, Count::Zero},
};
inline constexpr StatusMap kFreeRoomMap{kFreeRoomRows, ERR_INTERNAL_ERROR};

// Freeing and committing scans. A failure (513) is the request's own as a
// rule, a device that refuses the count; the commands ask whether the
// board is gone before they say so.
inline constexpr StatusRow kMoveRows[] = {
    {ApiSuccess, ERR_NONE, Count::Zero},
    {ApiOverwrite, ERR_BUFFER_OVERWRITE, Count::Zero},
    {ApiInvalidStartPos, ERR_BUFFER_INVALID_START_POS, Count::Zero},
    {ApiNoAvailData, ERR_BUFFER_NO_AVAIL_DATA, Count::Zero},
    {ApiExceedFreePos, ERR_BUFFER_EXCEED_FREE_POS, Count::Zero},
    {ApiInvalidFreePos, ERR_BUFFER_INVALID_FREE_POS, Count::Zero},
};
inline constexpr StatusMap kMoveMap{kMoveRows, ERR_INTERNAL_ERROR};

// The read and write positions: an overrun ring has no oldest unread scan;
// every other answer is a position, whatever the device layer wrote (outside
// a run the device layer has none and says so with a failure status).
inline constexpr StatusRow kPositionRows[] = {
    {ApiOverwrite, ERR_BUFFER_OVERWRITE, Count::Zero},
};
inline constexpr StatusMap kPositionMap{kPositionRows, ERR_NONE, Count::AsWritten};

}  // namespace ring_commands
