// The rings' geometry, their place in the host's memory, the board's own
// memory in front of a ring and the new-sample callback commands.
#include <cstddef>

#include "ApiLog.h"
#include "DevAccess.h"
#include "RingCommands.h"
#include "RingSupport.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"

using ring_commands::identityOf;
using ring_commands::notAssigned;
using ring_commands::recordIndex;
using ring_commands::ringReady;
using ring_commands::ringsOf;

namespace {

// One value of a ready ring, or the not-assigned answer.
template <class T, class Read>
int ringValue(int board, int bs, T* out, Read&& read) {
  const std::shared_ptr<BoardRings> rings = ringsOf(board);
  if (!ringReady(*rings, bs)) return notAssigned(*identityOf(board), out);
  *out = read(*rings, *rings->getDmaBuffer(static_cast<std::size_t>(bs)));
  return ERR_NONE;
}

// The block setters: within the property's ProgMin..ProgMax, compared as
// unsigned.
template <class Store>
int storeBlockSetting(int board, int bs, int value, Store&& store) {
  const std::shared_ptr<BoardRings> rings = ringsOf(board);
  // A board without ring objects has nowhere to keep the value.
  if (bs < 0 || static_cast<std::size_t>(bs) >= rings->dmaBufferCount()) return ERR_SET_VALUE;
  return store(*rings, static_cast<uint32_t>(value)) ? ERR_NONE : ERR_SET_VALUE;
}

using BoardMemoryQuery = std::int32_t (*)(int, int, std::uint32_t*);

// One board-memory figure in bytes; 773 when the device layer fails.
int boardMemory(BoardMemoryQuery query, int board, int bs, uint32_t& bytes) {
  bytes = 0;
  uint32_t value = 0;
  if (query(board, bs, &value) != ApiSuccess) return ERR_INVALID_IOCTL;
  bytes = value;
  return ERR_NONE;
}

int boardMemoryCommand(BoardMemoryQuery query, int board, int bs, int32_t* pVal) {
  if (!recordIndex(board)) return ERR_BOARD_NOT_FOUND;
  if (!pVal) return ERR_PARAM_INVALID;
  uint32_t bytes = 0;
  const int result = boardMemory(query, board, bs, bytes);
  *pVal = static_cast<int32_t>(bytes);
  return result;
}

}  // namespace

int CmdGetBufferBlockSize(int nBoardNo, int bs, int32_t* pVal) {
  if (!pVal) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal,
                   [](const BoardRings&, const IfAcqBuffer& ring) { return static_cast<int32_t>(ring.blockSize()); });
}

int CmdGetBufferBlockCount(int nBoardNo, int bs, int32_t* pVal) {
  if (!pVal) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal,
                   [](const BoardRings&, const IfAcqBuffer& ring) { return static_cast<int32_t>(ring.blockCount()); });
}

int CmdGetBufferOneScanSize(int nBoardNo, int bs, int32_t* pVal) {
  if (!pVal) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal,
                   [bs](const BoardRings& board, const IfAcqBuffer&) { return board.getScanSize(bs); });
}

int CmdGetBufferStartPointer(int nBoardNo, int bs, uint64_t* pVal64) {
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal64) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal64, [](const BoardRings&, const IfAcqBuffer& ring) {
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(ring.address()));
  });
}

int CmdGetBufferEndPointer(int nBoardNo, int bs, uint64_t* pVal64) {
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal64) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal64, [](const BoardRings&, const IfAcqBuffer& ring) {
    return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(ring.address())) + uint64_t{ring.size()};
  });
}

int CmdGetBufferTotalMemSize(int nBoardNo, int bs, int32_t* pVal) {
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal) return ERR_PARAM_INVALID;
  return ringValue(nBoardNo, bs, pVal,
                   [](const BoardRings&, const IfAcqBuffer& ring) { return static_cast<int32_t>(ring.size()); });
}

int CmdGetBufferOneBlockSize(int nBoardNo, int32_t* pVal) {
  if (!recordIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!pVal) return ERR_PARAM_INVALID;
  const int result = CmdGetBufferOneScanSize(nBoardNo, 0, pVal);
  return result == ERR_NONE ? WARNING_FUNCTION_DEPRECATED : result;
}

int CmdSetBufferBlockSize(int nBoardNo, int bs, int nVal) {
  return storeBlockSetting(nBoardNo, bs, nVal,
                           [bs](BoardRings& board, uint32_t value) { return board.setBlockSize(bs, value); });
}

int CmdSetBufferBlockCount(int nBoardNo, int bs, int nVal) {
  return storeBlockSetting(nBoardNo, bs, nVal,
                           [bs](BoardRings& board, uint32_t value) { return board.setBlockCount(bs, value); });
}

int CmdGetBufferBoardMemSize(int nBoardNo, int bs, int32_t* pVal) {
  return boardMemoryCommand(&DevGetBoardMemSize, nBoardNo, bs, pVal);
}

int CmdGetBufferFreeBoardMemSize(int nBoardNo, int bs, int32_t* pVal) {
  return boardMemoryCommand(&DevGetBoardFreeMem, nBoardNo, bs, pVal);
}

int CmdGetBufferNumSamplesInBoardMem(int nBoardNo, int bs, int32_t* pVal) {
  if (!pVal) return ERR_PARAM_INVALID;
  *pVal = 0;
  if (!recordIndex(nBoardNo)) return ERR_INVALID_IOCTL;
  uint32_t size = 0, free = 0;
  if (int result = boardMemory(&DevGetBoardMemSize, nBoardNo, bs, size)) return result;
  if (int result = boardMemory(&DevGetBoardFreeMem, nBoardNo, bs, free)) return result;
  // Without a scan descriptor there is no scan size to count in, and more
  // free room than memory is no count of scans at all: 0 scans either way.
  const int32_t scanSize = ringsOf(nBoardNo)->getScanSize(bs);
  if (scanSize <= 0 || free >= size) return ERR_NONE;
  *pVal = static_cast<int32_t>((size - free) / static_cast<uint32_t>(scanSize));
  return ERR_NONE;
}

// The library offers no new-sample callback: the commands say so and leave
// the caller's value alone.
int CmdGetNewSampleCallbackPointer(int nBoardNo, uint64_t* val) {
  korva_trace::CallbackQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetNewSampleCallbackPointer",
                                        nBoardNo, val);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int CmdGetNewSampleCallbackContext(int nBoardNo, uint64_t* val) {
  korva_trace::CallbackQueryTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdGetNewSampleCallbackContext",
                                        nBoardNo, val);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int CmdSetNewSampleCallbackPointer(int nBoardNo, uint64_t val) {
  korva_trace::CallbackSetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdSetNewSampleCallbackPointer", nBoardNo,
                                      val);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int CmdSetNewSampleCallbackContext(int nBoardNo, uint64_t val) {
  korva_trace::CallbackSetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdSetNewSampleCallbackContext", nBoardNo,
                                      val);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}
